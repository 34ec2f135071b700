// The notice of a failed save over the status bar's "[save sound]", drawn by the editor frame at
// scale 1 into build/instrument/ui/save-failed.png.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "framework/ui/paint_op.h"
#include "framework/ui/testing/png_pixels.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/show.h"
#include "instrument/ui/tests/offscreen/pixel_checks.h"
#include "instrument/ui/testing/frame_harness.h"

namespace dobrix::save_failed_shot {
namespace {

using SaveFailedShot = testing::TempHome;

std::optional<varne::PaintOp> text_op(const testing::FrameHarness& h, const std::string& text) {
  for (const varne::PaintOp& op : h.ops()) {
    if (op.kind == varne::PaintOp::Kind::Text && op.text == text) return op;
  }
  return std::nullopt;
}

TEST_F(SaveFailedShot, NoticeOverTheSaveButton) {
  testing::FrameHarness h(1.0f, show);
  h.recording()->automate = false;
  for (int i = 0; i < 64 && (i < 3 || h.ui().context().fonts_pending()); ++i) {
    h.ui().advance(0.25);
    h.frame();
  }
  ASSERT_FALSE(h.ui().context().fonts_pending());
  const std::optional<varne::PaintOp> button = text_op(h, "[save sound]");
  ASSERT_TRUE(button);
  h.view.save_anchor = button->rect;
  h.view.mailbox->publish(
      {FileOutcome::SaveFailed{"my sound-dbz.json", "No space left on device"}});
  h.frames(2);
  const std::optional<varne::PaintOp> line = text_op(h, "could not save my sound-dbz.json");
  ASSERT_TRUE(line);
  ASSERT_TRUE(text_op(h, "No space left on device"));
  ASSERT_TRUE(text_op(h, "[ok]"));

  const std::optional<varne::testing::PngPixels> pixels =
      pixel_checks::editor_picture(h.ui(), "save-failed.png");
  ASSERT_TRUE(pixels);
  // The popover's panel just left of its first line, which stands above the button.
  EXPECT_LT(line->rect.y1, button->rect.y0);
  const varne::Color32 panel =
      pixels->at(static_cast<int>(line->rect.x0) - 4, static_cast<int>(line->rect.y0) + 2);
  EXPECT_LE(std::abs(panel.r - 0x22), 24) << int(panel.r);
}

}  // namespace
}  // namespace dobrix::save_failed_shot
