// The "Mix & perform" page through the editor frame at scale 1, learn mode on with kit macro 0
// selected, painted off screen into build/instrument/ui/mix-perform.png.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "framework/ui/color32.h"
#include "framework/ui/testing/png_pixels.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"
#include "instrument/ui/show.h"
#include "instrument/ui/testing/frame_harness.h"
#include "instrument/ui/tests/offscreen/pixel_checks.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::mix_shot {
namespace {

using pixel_checks::expect_near;
using pixel_checks::on_background;

class MixShot : public dobrix::testing::TempHome {};

TEST_F(MixShot, LearnArmedWithAKitMacroSelected) {
  dobrix::testing::FrameHarness h(1.0f, show);
  h.view.page = 1;
  h.view.learn_armed = true;
  h.view.learn = LearnSelection{LearnTarget::of_macro(MacroRef::global(0)), {}};
  // The two macros sit at opposite ends, 127 and 0, so that one probe below meets a full stripe
  // and the other an empty one.
  h.patch.macros[0].value = 127;
  h.patch.sounds[0].macros[0].value = 0;
  // The values are read from the patch at this moment, so edits to the patch have to come before
  // this loop.
  for (ParamKey key : ParamKey::all()) h.recording()->set_value(key, read_plain(h.patch, key));
  // At least two frames, then more while fonts are pending, 64 at most.
  for (int i = 0; i < 64 && (i < 2 || h.ui().context().fonts_pending()); ++i) {
    h.ui().advance(0.25);
    h.frame();
  }
  ASSERT_FALSE(h.ui().context().fonts_pending());
  // Into the shown half of the selected mark's blink.
  h.ui().advance(0.2 - std::fmod(h.ui().time(), 0.2) + 0.02);
  // The clock now stands 0.02 past a multiple of 0.2: from 0.5, say, the step is 0.2 - 0.1 + 0.02
  // = 0.12, to 0.62. The picture shows this frame, so nothing may advance the clock after it.
  h.frame();

  const std::optional<varne::testing::PngPixels> pixels =
      pixel_checks::editor_picture(h.ui(), "mix-perform.png");
  ASSERT_TRUE(pixels);
  const auto at = [&](int x, int y) { return pixel_checks::rgb_at(*pixels, x, y); };

  expect_near(at(69, 520), {238, 238, 238}, 1, "kit macro 0's full stripe");
  const Rgb c = h.patch.sounds[0].color;
  const varne::Color32 sound0 = varne::Color32::rgb(c.r, c.g, c.b);
  // The expected colour is worked out from the pad's own colour, so it follows a change of the
  // default kit.
  expect_near(at(69, 800), on_background(theme::fade(sound0, 0x28)), 2,
              "the left area's empty stripe");
  expect_near(at(56, 709), on_background(theme::fade(sound0, 0x26)), 2, "the selected tab");
}

}  // namespace
}  // namespace dobrix::mix_shot
