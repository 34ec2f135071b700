// The missing-sample dialog over the sound page, drawn by the editor frame at scale 1 into
// build/instrument/ui/missing-wav.png.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "framework/ui/color32.h"
#include "framework/ui/testing/png_pixels.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/show.h"
#include "instrument/ui/tests/offscreen/pixel_checks.h"
#include "instrument/ui/testing/frame_harness.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::missing_wav_shot {
namespace {

using MissingWavShot = testing::TempHome;

bool near(varne::Color32 px, int r, int g, int b, int tolerance) {
  return std::abs(px.r - r) <= tolerance && std::abs(px.g - g) <= tolerance &&
         std::abs(px.b - b) <= tolerance;
}

TEST_F(MissingWavShot, OneMissingSample) {
  testing::FrameHarness h(1.0f, show);
  h.recording()->automate = false;
  h.patch.sounds[0].osc[0].wave = Wave::Wav;
  h.patch.sounds[0].osc[0].sample = std::make_shared<const Sample>(
      "kick.wav", "/nonexistent/kick.wav", 0.0f, std::vector<float>{});
  for (int i = 0; i < 64 && (i < 3 || h.ui().context().fonts_pending()); ++i) {
    h.ui().advance(0.25);
    h.frame();
  }
  ASSERT_FALSE(h.ui().context().fonts_pending());
  ASSERT_EQ(h.view.missing_rows.size(), 1u);

  const std::optional<varne::testing::PngPixels> pixels =
      pixel_checks::editor_picture(h.ui(), "missing-wav.png");
  ASSERT_TRUE(pixels);
  // The dialog's panel at the centre; the background outside it under the dim layer.
  EXPECT_TRUE(near(pixels->at(788, 515), 34, 34, 34, 1));
  EXPECT_TRUE(near(pixels->at(20, 20), 27, 27, 27, 1));
}

}  // namespace
}  // namespace dobrix::missing_wav_shot
