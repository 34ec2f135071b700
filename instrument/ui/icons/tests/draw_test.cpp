// Drawing an icon through a recording painter.

#include "instrument/ui/icons/draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/color32.h"
#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/ui/icons/icon_set.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::icons {
namespace {

using varne::Color32;
using varne::PaintOp;
using varne::Point;
using varne::Rect;

constexpr Icon kOscSine{0, 0};

// Paints one frame in a fresh harness, so the returned operations come from this single draw call.
std::vector<PaintOp> drawn(const Rect& rect, Color32 color, Icon icon = kOscSine) {
  varne::testing::UiHarness h;
  h.frame([&](varne::Ui& ui) { draw(ui, rect, icon, color); });
  return h.ops();
}

TEST(IconDraw, FitsTheIconIntoTheBox) {
  const Color32 osc1 = theme::OSC_COLORS[0];
  const Color32 dimmed = theme::fade(theme::OSC_COLORS[1], theme::DIM_ALPHA);
  struct Case {
    std::string what;
    Rect rect;
    Color32 color;
    std::size_t ops;
    float width;
  };
  // The scale is the smaller of width / 32 and height / 16, and the line width is 1.5 times that,
  // but at least 1. A 48 by 24 box gives 1.5 and 2.25; 8 by 4 gives 0.25, whose 0.375 is raised to
  // 1; 64 by 16 gives min(2, 1) = 1.
  const std::vector<Case> cases = {
      {"48 by 24: scale 1.5", {10, 10, 58, 34}, osc1, 1, 2.25f},
      {"8 by 4: width raised to 1", {0, 0, 8, 4}, osc1, 1, 1.0f},
      {"64 by 16: scale 1", {0, 0, 64, 16}, osc1, 1, 1.5f},
      {"dimmed colour", {0, 0, 48, 24}, dimmed, 1, 2.25f},
      {"zero width", {5, 5, 5, 30}, osc1, 0, 0},
      {"negative height", {0, 10, 48, 0}, osc1, 0, 0},
      {"transparent colour", {0, 0, 48, 24}, theme::fade(osc1, 0), 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<PaintOp> ops = drawn(c.rect, c.color);
    ASSERT_EQ(ops.size(), c.ops) << c.what;
    // An empty or inverted box and a fully faded colour record no operation, so there is no ops[0]
    // to look at.
    if (c.ops == 0) continue;
    EXPECT_EQ(ops[0].kind, PaintOp::Kind::Polyline) << c.what;
    EXPECT_EQ(ops[0].color, c.color) << c.what;  // passed through unchanged
    EXPECT_FLOAT_EQ(ops[0].width, c.width) << c.what;
    // The outline is mapped point for point, with none dropped or added.
    EXPECT_EQ(ops[0].points.size(), geometry(kOscSine).strokes[0].points.size()) << c.what;
  }
}

TEST(IconDraw, CentresAndScalesEveryPoint) {
  const std::vector<PaintOp> ops = drawn({0, 0, 64, 16}, theme::TEXT);
  ASSERT_EQ(ops.size(), 1u);
  // At scale 1 the 32 wide frame leaves 32 units spare in the 64 wide box, half of them on the
  // left, so the source point (2, 8) lands on (18, 8).
  EXPECT_EQ(ops[0].points.front(), (Point{18, 8}));
  for (const Point p : ops[0].points) {
    EXPECT_GE(p.x, 16.0f);
    EXPECT_LE(p.x, 48.0f);
  }

  // A box twice as wide as the frame's aspect at scale 1.5, offset: every point maps alike.
  const std::vector<PaintOp> big = drawn({10, 10, 58, 34}, theme::TEXT);
  const std::vector<Point>& source = geometry(kOscSine).strokes[0].points;
  ASSERT_EQ(big[0].points.size(), source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    // A 48 by 24 box has the frame's own aspect, so there is no centring margin and only the box
    // corner at 10 is added.
    EXPECT_FLOAT_EQ(big[0].points[i].x, 10.0f + source[i].x * 1.5f);
    EXPECT_FLOAT_EQ(big[0].points[i].y, 10.0f + source[i].y * 1.5f);
  }

  // Noise icons draw one polyline per bar.
  EXPECT_EQ(drawn({0, 0, 48, 24}, theme::TEXT, Icon{0, 4}).size(), 7u);
}

}  // namespace
}  // namespace dobrix::icons
