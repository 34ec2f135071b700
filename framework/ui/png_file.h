#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace varne {

// Writes RGBA pixels (top row first, width × 4 bytes a row) as an 8-bit RGBA PNG file; false
// when the file cannot be written or the bytes do not match the size.
bool write_png(const std::filesystem::path& path, std::span<const std::uint8_t> rgba,
               std::uint32_t width, std::uint32_t height);

}  // namespace varne
