#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varne {

// An 8-bit RGBA picture with straight (not premultiplied) alpha, top row first: width × height × 4
// bytes when well formed.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  bool well_formed() const {
    return width > 0 && height > 0 &&
           pixels.size() == static_cast<std::size_t>(width) * height * 4;
  }
  bool operator==(const RgbaImage&) const = default;
};

}  // namespace varne
