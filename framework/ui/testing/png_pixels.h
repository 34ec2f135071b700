#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "framework/ui/color32.h"

namespace varne::testing {

// A PNG a test wrote, read back as 8-bit RGBA rows, so that tests can check pixels of a picture.
struct PngPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  // The pixel at whole-pixel (x, y), alpha as read.
  Color32 at(int x, int y) const;
};

// None when the file cannot be read or decoded.
std::optional<PngPixels> read_png_pixels(const std::filesystem::path& path);

}  // namespace varne::testing
