#include "framework/au/test_host/wav_out.h"

#include <cstring>

namespace varne::au_host {

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_tag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

std::vector<std::uint8_t> stereo_float_wav(std::span<const float> interleaved,
                                           std::uint32_t sample_rate) {
  constexpr std::uint16_t kChannels = 2;
  constexpr std::uint16_t kBytes = 4;
  const auto data_bytes = static_cast<std::uint32_t>(interleaved.size() * kBytes);
  // A float file carries the extended format chunk (with an empty extension) and a fact chunk
  // with the frame count; readers warn about one without them.
  constexpr std::uint32_t kHeader = 58;
  std::vector<std::uint8_t> out;
  out.reserve(kHeader + data_bytes);
  put_tag(out, "RIFF");
  put_u32(out, kHeader - 8 + data_bytes);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_u32(out, 18);
  put_u16(out, 3);  // IEEE float
  put_u16(out, kChannels);
  put_u32(out, sample_rate);
  put_u32(out, sample_rate * kChannels * kBytes);
  put_u16(out, kChannels * kBytes);
  put_u16(out, kBytes * 8);
  put_u16(out, 0);  // extension size
  put_tag(out, "fact");
  put_u32(out, 4);
  put_u32(out, static_cast<std::uint32_t>(interleaved.size() / kChannels));
  put_tag(out, "data");
  put_u32(out, data_bytes);
  const std::size_t at = out.size();
  out.resize(at + data_bytes);
  // x86-64 is little-endian: the floats' bytes are the file's.
  if (data_bytes > 0) std::memcpy(out.data() + at, interleaved.data(), data_bytes);
  return out;
}

}  // namespace varne::au_host
