#pragma once

// Pixel checks the editor's pictures share.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/ui/color32.h"

namespace dobrix::pixel_checks {

// `over` (premultiplied) painted on the editor's #222222.
inline std::array<int, 3> on_background(varne::Color32 over) {
  const auto mix = [&](std::uint8_t c) {
    return static_cast<int>(std::lround(c + 0x22 * (255 - over.a) / 255.0));
  };
  return {mix(over.r), mix(over.g), mix(over.b)};
}

// Each channel of `got` within `tolerance` of `want`.
inline void expect_near(std::array<int, 3> got, std::array<int, 3> want, int tolerance,
                        const char* what) {
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_LE(std::abs(got[i] - want[i]), tolerance)
        << what << ": (" << got[0] << "," << got[1] << "," << got[2] << ") for (" << want[0] << ","
        << want[1] << "," << want[2] << ")";
  }
}

}  // namespace dobrix::pixel_checks
