// LFO 1's division menu open over the sound page, through the editor frame at scale 1, painted
// off screen into build/instrument/ui/menu.png.

#include <gtest/gtest.h>

#include <array>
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

namespace dobrix::menu_shot {
namespace {

using pixel_checks::expect_near;

class MenuShot : public dobrix::testing::TempHome {};

TEST_F(MenuShot, DivisionMenuOverTheSoundPage) {
  dobrix::testing::FrameHarness h(1.0f, show);
  h.patch.sounds[0].lfo[0].sync = true;
  h.patch.sounds[0].lfo[0].division = Division::N1_4;
  for (ParamKey key : ParamKey::all()) h.recording()->set_value(key, read_plain(h.patch, key));
  // LFO 1's rate cell: the LFO panel at (774, 325), the cell at (194, 29), 84 × 26.
  h.view.toggle_menu(MenuKind::LfoDivision{0}, varne::Rect{968.0f, 354.0f, 1052.0f, 380.0f});
  for (int i = 0; i < 64 && (i < 2 || h.ui().context().fonts_pending()); ++i) {
    h.ui().advance(0.25);
    h.frame();
  }
  ASSERT_FALSE(h.ui().context().fonts_pending());
  h.frame();
  ASSERT_TRUE(h.view.menu);

  const std::optional<varne::testing::PngPixels> pixels =
      pixel_checks::editor_picture(h.ui(), "menu.png");
  ASSERT_TRUE(pixels);
  const auto at = [&](int x, int y) { return pixel_checks::rgb_at(*pixels, x, y); };
  expect_near(at(970, 382), {34, 34, 34}, 1, "inside the menu's panel");
  expect_near(at(20, 20), {27, 27, 27}, 1, "the page under one dim layer");
}

}  // namespace
}  // namespace dobrix::menu_shot
