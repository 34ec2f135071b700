// The settings page of a standalone-like host, drawn by the editor frame at scale 1 into
// build/instrument/ui/settings.png.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "framework/ui/color32.h"
#include "framework/ui/testing/png_pixels.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/show.h"
#include "instrument/ui/tests/offscreen/pixel_checks.h"
#include "instrument/ui/testing/frame_harness.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::settings_shot {
namespace {

using SettingsShot = testing::TempHome;

// The channels widen to int before the subtraction, so a darker pixel gives a negative difference
// and not a wrapped one: 27 against 34 is 7 apart.
bool near(varne::Color32 px, int r, int g, int b, int tolerance) {
  return std::abs(px.r - r) <= tolerance && std::abs(px.g - g) <= tolerance &&
         std::abs(px.b - b) <= tolerance;
}

TEST_F(SettingsShot, StandalonePage) {
  testing::FrameHarness h(1.0f, show);
  h.recording()->automate = false;
  h.view.page = 2;
  // Two frames at least, and up to 64 while fonts load; the assertion after the loop tells loaded
  // fonts from a loop that ran out.
  for (int i = 0; i < 64 && (i < 2 || h.ui().context().fonts_pending()); ++i) {
    h.ui().advance(0.25);
    h.frame();
  }
  ASSERT_FALSE(h.ui().context().fonts_pending());

  const std::optional<varne::testing::PngPixels> pixels =
      pixel_checks::editor_picture(h.ui(), "settings.png");
  ASSERT_TRUE(pixels);

  // Velocity 127 fills its whole bar.
  int run = 0;
  int longest = 0;
  // A pixel off the colour sets the run back to 0, so only an unbroken stretch of 73 to 77 grey
  // counts, wherever it lies on row 595.
  for (int x = 0; x < pixels->width; ++x) {
    run = near(pixels->at(x, 595), 75, 75, 75, 2) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_GE(longest, 80);
  // Plain background: a dim layer over the page would darken this pixel.
  EXPECT_TRUE(near(pixels->at(20, 20), 34, 34, 34, 1));
}

}  // namespace
}  // namespace dobrix::settings_shot
