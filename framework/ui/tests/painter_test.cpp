/*
 * Checks what Painter records and how its clip guard behaves, using a UiHarness that runs a frame
 * body. Calls made through ui.painter() end up in h.ops(), in call order, and the list covers the
 * latest frame only. The second test looks past the record at the ImGui draw list, where the clip
 * takes effect.
 */
#include "framework/ui/painter.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "imgui.h"

namespace varne {
namespace {

TEST(Painter, RecordsEachCallOfTheFrame) {
  testing::UiHarness h;
  const Color32 red = Color32::rgb(255, 0, 0);
  const std::vector<Point> zigzag = {{0, 0}, {10, 5}, {20, 0}};
  Rect text_box;
  h.frame([&](Ui& ui) {
    Painter p = ui.painter();
    {
      // The guard clips until the end of this block, so the text below is drawn outside the clip.
      Painter::Clip clip = p.clip({0, 0, 50, 50});
      p.rect_filled({1, 2, 3, 4}, red);
      p.polyline(zigzag, red, 2.0f);
    }
    text_box = p.text_aligned({100, 50}, Align::Center, Align::Max, red, "abc");
    p.polyline(std::vector<Point>{{1, 1}}, red, 1.0f);  // one point draws nothing
  });
  const std::vector<PaintOp>& ops = h.ops();
  // Four entries: the clip, the rectangle, the zigzag and the text. Neither the end of the clip
  // nor the one-point line adds one.
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[0].kind, PaintOp::Kind::Clip);
  EXPECT_EQ(ops[0].rect, (Rect{0, 0, 50, 50}));
  EXPECT_EQ(ops[1].kind, PaintOp::Kind::RectFilled);
  EXPECT_EQ(ops[2].points, zigzag);
  // A polyline's rect is the bounding box of its points, here x from 0 to 20 and y from 0 to 5,
  // without the line width of 2.
  EXPECT_EQ(ops[2].rect, (Rect{0, 0, 20, 5}));
  EXPECT_EQ(ops[3].kind, PaintOp::Kind::Text);
  EXPECT_EQ(ops[3].text, "abc");
  EXPECT_EQ(ops[3].rect, text_box);
  // Center puts the middle of the text at the given x of 100, and Max puts its bottom edge at the
  // given y of 50.
  EXPECT_FLOAT_EQ((text_box.x0 + text_box.x1) * 0.5f, 100.0f);
  EXPECT_FLOAT_EQ(text_box.y1, 50.0f);
  EXPECT_GT(text_box.width(), 0.0f);

  // An empty frame must drop the previous entries. The ops reference above is not used past this
  // point.
  h.frame([](Ui&) {});
  EXPECT_TRUE(h.ops().empty());
}

TEST(Painter, AClipConfinesOnlyWhileItLives) {
  testing::UiHarness h;
  ImVec4 inside;
  ImVec4 after;
  h.frame([&](Ui& ui) {
    Painter p = ui.painter();
    {
      Painter::Clip clip = p.clip({10, 10, 20, 20});
      // The x field serves as a flag: 1 when the draw list's clip ends at 20, the right edge of
      // the guard's rectangle.
      inside = p.draw_list()->GetClipRectMax().x == 20.0f ? ImVec4(1, 0, 0, 0) : ImVec4();
    }
    after = ImVec4(p.draw_list()->GetClipRectMax().x, 0, 0, 0);
  });
  EXPECT_EQ(inside.x, 1.0f);
  // With the guard gone, the clip reaches x = 400 again instead of 20.
  EXPECT_EQ(after.x, 400.0f);
}

}  // namespace
}  // namespace varne
