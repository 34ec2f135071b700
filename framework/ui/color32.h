#pragma once

#include <cstdint>

namespace varne {

// An 8-bit RGBA colour with premultiplied alpha, as all of our code speaks it. Only the drawing
// boundary (Painter, the theme mapping) turns it into the straight alpha the toolkit draws with.
struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  static constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
  }
  static constexpr Color32 premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                         std::uint8_t a) {
    return {r, g, b, a};
  }
  static constexpr Color32 transparent() { return {0, 0, 0, 0}; }

  // Straight alpha: each colour byte × 255 / alpha, rounded and limited to 255; alpha 0 gives
  // transparent black. Packed as the toolkit's ImU32 (R in the low byte).
  std::uint32_t to_straight_u32() const;
  Color32 to_straight() const;

  bool operator==(const Color32&) const = default;
};

}  // namespace varne
