#pragma once

// Pixel checks the editor's pictures share.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "framework/ui/color32.h"
#include "framework/ui/testing/png_pixels.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/ui/theme/theme.h"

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

// Writes the editor's picture `name` into the test's build folder and reads it back: none, with a
// failure recorded, when a step fails or the picture is not the whole editor at scale 1.
inline std::optional<varne::testing::PngPixels> editor_picture(varne::testing::UiHarness& ui,
                                                              const std::string& name) {
  const std::filesystem::path png = std::filesystem::path(VARNE_TEST_OUTPUT_DIR) / name;
  std::filesystem::remove(png);
  if (!ui.snapshot_png(png)) {
    ADD_FAILURE() << "could not write " << png;
    return std::nullopt;
  }
  std::optional<varne::testing::PngPixels> pixels = varne::testing::read_png_pixels(png);
  if (!pixels) {
    ADD_FAILURE() << "could not read " << png;
    return std::nullopt;
  }
  if (pixels->width != static_cast<int>(theme::BASE_WIDTH) ||
      pixels->height != static_cast<int>(theme::BASE_HEIGHT)) {
    ADD_FAILURE() << name << " is " << pixels->width << "x" << pixels->height;
    return std::nullopt;
  }
  return pixels;
}

// A pixel's colour channels, for `expect_near`.
inline std::array<int, 3> rgb_at(const varne::testing::PngPixels& pixels, int x, int y) {
  const varne::Color32 px = pixels.at(x, y);
  return {px.r, px.g, px.b};
}

}  // namespace dobrix::pixel_checks
