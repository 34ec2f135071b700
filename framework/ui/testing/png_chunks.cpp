/*
 * Loads a whole PNG into memory and cuts it into chunks, from which read_png_header picks the
 * size, format and physical dimensions. Checksums are stepped over without being compared, and no
 * pixel data is decompressed.
 */
#include "framework/ui/testing/png_chunks.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace varne::testing {
namespace {

// Most significant byte first: 00 00 01 00 gives 256.
std::uint32_t chunk_be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

std::optional<std::vector<PngChunk>> read_png_chunks(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) {
    return std::nullopt;
  }
  std::vector<PngChunk> chunks;
  std::size_t at = 8;
  while (at < bytes.size()) {
    // A chunk takes at least 12 bytes: length, type and checksum, 4 each.
    if (bytes.size() - at < 12) return std::nullopt;
    std::uint32_t length = chunk_be32(&bytes[at]);
    // Subtracting from the bytes left, rather than adding length to the offset, cannot wrap for a
    // huge length.
    if (bytes.size() - at - 12 < length) return std::nullopt;
    PngChunk chunk;
    chunk.type.assign(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    chunk.data.assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
    chunks.push_back(std::move(chunk));
    // The 13-byte IHDR at offset 8 puts the next chunk at 8 + 12 + 13 = 33.
    at += 12 + length;
  }
  return chunks;
}

std::optional<PngHeaderFields> read_png_header(const std::filesystem::path& path) {
  std::optional<std::vector<PngChunk>> chunks = read_png_chunks(path);
  if (!chunks || chunks->empty() || (*chunks)[0].type != "IHDR" || (*chunks)[0].data.size() != 13) {
    return std::nullopt;
  }
  const std::vector<std::uint8_t>& ihdr = (*chunks)[0].data;
  PngHeaderFields fields;
  fields.width = chunk_be32(&ihdr[0]);
  fields.height = chunk_be32(&ihdr[4]);
  fields.bit_depth = ihdr[8];
  fields.colour_type = ihdr[9];
  // Should several valid pHYs chunks occur, the last one wins.
  for (const PngChunk& chunk : *chunks) {
    if (chunk.type != "pHYs" || chunk.data.size() != 9) continue;
    fields.phys_x = chunk_be32(&chunk.data[0]);
    fields.phys_y = chunk_be32(&chunk.data[4]);
    fields.phys_unit = chunk.data[8];
  }
  return fields;
}

}  // namespace varne::testing
