#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varne::testing {

// One chunk of a PNG file: its four-letter type and its data.
struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

// The chunks of a PNG file in file order; none when the file cannot be read, lacks the
// signature or ends inside a chunk.
std::optional<std::vector<PngChunk>> read_png_chunks(const std::filesystem::path& path);

// The header's fields and the physical-dimensions chunk, when present.
struct PngHeaderFields {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t colour_type = 0;
  std::optional<std::uint32_t> phys_x;
  std::optional<std::uint32_t> phys_y;
  std::optional<std::uint8_t> phys_unit;
};

// None when the file has no readable header chunk first.
std::optional<PngHeaderFields> read_png_header(const std::filesystem::path& path);

}  // namespace varne::testing
