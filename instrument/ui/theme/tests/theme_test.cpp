/*
 * Checks the scale's floor, the choice of scale for a screen, the fade arithmetic and the wave
 * selector's rectangle against worked values. The scale is shared by the whole process, so the
 * tests use a fixture that resets it; otherwise one test's scale would leak into the next.
 */
#include "instrument/ui/theme/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dobrix::theme {
namespace {

// Puts the shared scale back, whatever a test set.
class Theme : public ::testing::Test {
 protected:
  void TearDown() override { set_scale(1.0f); }
};

TEST_F(Theme, ScaleStartsAtOneAndNeverDropsBelowTheFloor) {
  // Holds in whatever order the tests run, as the reset value equals the initial one.
  EXPECT_EQ(scale(), 1.0f);
  for (const float stored : {0.0f, -3.0f, 0.01f, std::numeric_limits<float>::quiet_NaN()}) {
    set_scale(stored);
    EXPECT_EQ(scale(), 0.05f) << stored;
  }
  set_scale(1.25f);
  EXPECT_EQ(scale(), 1.25f);
}

TEST_F(Theme, ScaleForScreenPicksTheChoiceNearestFourFifthsOfTheShorterSide) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    Screen screen;
    std::uint16_t expected;
  };
  // For 1920 by 1080 the target is 864 points: 85 % is 883 high, 19 away, while 80 % is 831, 33
  // away.
  const Case cases[] = {
      {{1920, 1080, 1920, 1055}, 85},
      {{700, 500, 700, 500}, 50},  // nothing fits
      {{0, 0, 0, 0}, 90},
      {{nan, 1080, 1920, 1055}, 90},
      {{1920, inf, 1920, 1055}, 90},
      {{2560, 1600, 2560, 1600}, 125},
      {{1600, 2560, 1600, 2560}, 80},  // portrait: the editor's width against 80 % of the width
      {{1440, 900, 1440, 875}, 75},
      {{1440, 900, nan, 0}, 75},  // an unusable visible frame falls back to the frame
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scale_for_screen(c.screen), c.expected)
        << c.screen.width << "x" << c.screen.height << " visible " << c.screen.visible_width
        << "x" << c.screen.visible_height;
  }
}

TEST_F(Theme, FadePremultipliesAndIgnoresTheColoursOwnAlpha) {
  // 238 times 153 / 255 is 142.8, hence 143.
  EXPECT_EQ(fade(TEXT, 153), varne::Color32::premultiplied(143, 143, 143, 153));
  EXPECT_EQ(fade(TEXT, 153), TEXT_DIM);
  EXPECT_EQ(fade(TEXT, 0), varne::Color32::transparent());
  EXPECT_EQ(fade(varne::Color32::premultiplied(10, 20, 30, 40), 255), varne::Color32::rgb(10, 20, 30));
  EXPECT_EQ(fade(varne::Color32::rgb(255, 0, 1), 40), varne::Color32::premultiplied(40, 0, 0, 40));
}

TEST_F(Theme, WaveSelectorAnchorFollowsTheScale) {
  // The left edge is 10 + 92 and the top 20 + 132 + 2 times 36.
  EXPECT_EQ(wav_osc_anchor(2, {10, 20}), (varne::Rect{102, 224, 192, 250}));
  set_scale(0.5f);
  EXPECT_EQ(wav_osc_anchor(0, {0, 0}), (varne::Rect{46, 66, 91, 79}));
}

}  // namespace
}  // namespace dobrix::theme
