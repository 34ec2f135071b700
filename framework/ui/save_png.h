#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace varne {

// Pixels per metre written into a screenshot's physical-dimensions chunk: 144 dots per inch.
inline constexpr std::uint32_t kScreenshotPixelsPerMetre = 5669;

// Writes RGBA pixels (top row first, width × 4 bytes a row) as an 8-bit RGBA PNG file with a
// physical-dimensions chunk of 5669 pixels per metre on both axes, creating or truncating the
// file. Failures throw Panic: "Failed to create {path}: {reason}", "Failed to write PNG header:
// {reason}", "Failed to write PNG data: {reason}"; a partly written file may remain.
void save_png(const std::filesystem::path& path, std::span<const std::uint8_t> rgba,
              std::uint32_t width, std::uint32_t height);

}  // namespace varne
