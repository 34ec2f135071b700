// The sound page through the editor frame at scale 1 (filter 1 at 18400 Hz, channel pressure
// half way, the matrix at its first row), painted off screen into
// build/instrument/ui/sound-page.png.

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

namespace dobrix::sound_shot {
namespace {

using pixel_checks::expect_near;
using pixel_checks::on_background;

class SoundPageShot : public dobrix::testing::TempHome {};

TEST_F(SoundPageShot, PanelsOfTheFirstPad) {
  dobrix::testing::FrameHarness h(1.0f, show);
  h.view.page = 0;
  // With the matrix at its first row, the scroll thumb covers y 812 and leaves the track bare at y
  // 900, as the two probes in column 545 expect.
  h.view.mod_scroll = 0;
  h.patch.sounds[0].filters[0].freq_hz = 18400.0f;
  h.patch.sounds[0].pressure = PressureSource::chan;
  // Half pressure on the channel cell, which goes with the source chosen on the line above; the
  // hand meter's probe relies on both.
  h.viz->cells.channel_pressure.store(0.5f);
  // Runs after the patch edits, so that the recording holds the 18400 Hz and the pressure source
  // too.
  for (ParamKey key : ParamKey::all()) h.recording()->set_value(key, read_plain(h.patch, key));
  for (int i = 0; i < 64 && (i < 2 || h.ui().context().fonts_pending()); ++i) {
    h.ui().advance(0.25);
    h.frame();
  }
  ASSERT_FALSE(h.ui().context().fonts_pending());
  // Pending fonts are checked after a frame is drawn, so the last one in the loop may have begun
  // without them; this one is drawn with the fonts loaded.
  h.frame();

  const std::optional<varne::testing::PngPixels> pixels =
      pixel_checks::editor_picture(h.ui(), "sound-page.png");
  ASSERT_TRUE(pixels);
  const auto at = [&](int x, int y) { return pixel_checks::rgb_at(*pixels, x, y); };

  expect_near(at(545, 812), {238, 238, 238}, 1, "the matrix's scroll thumb");
  expect_near(at(545, 900), {66, 66, 66}, 2, "the scroll track");
  expect_near(at(186, 577), {44, 42, 77}, 2, "filter 1's frequency bar");
  const Rgb c = h.patch.sounds[0].color;
  // The fade has opacity 0xA0, 160 of 255, so 95 / 255 of the background's 34, about 12.7, is
  // added to each premultiplied channel.
  expect_near(at(801, 930), on_background(theme::fade(varne::Color32::rgb(c.r, c.g, c.b), 0xA0)), 2,
              "the hand meter");
}

}  // namespace
}  // namespace dobrix::sound_shot
