#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/ui_pass.h"
#include "instrument/core/patch.h"
#include "instrument/ui/sound/envelope_curve.h"
#include "instrument/ui/sound/label_text.h"
#include "instrument/ui/sound/lfo_preview.h"

namespace dobrix::sound::shape_drawings_tests {
namespace {

using varne::Point;
using varne::Rect;

// A preview rect whose mapping is easy to read: t·100 across, y = 50 − 40·v.
constexpr Rect kBox{0, 0, 100, 100};

// The x positions where the line jumps (two points on one x).
std::vector<float> jumps(const std::vector<Point>& points) {
  std::vector<float> xs;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i].x == points[i - 1].x) xs.push_back(points[i].x);
  }
  return xs;
}

void expect_points(const std::vector<Point>& got, const std::vector<Point>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-3) << "point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-3) << "point " << i;
  }
}

TEST(ShapeDrawings, EnvelopeCorners) {
  const Rect r{10, 20, 110, 60};  // bottom 58, top 22
  expect_points(envelope_points(r, Adsr{0, 0, 0, 0}), {{10, 58}, {10, 22}, {110, 58}});
  // A = D = 0.5 without sustain: T = 1, the peak at the middle.
  expect_points(envelope_points(r, Adsr{127 / 2, 0, 0, 0}),
                {{10, 58}, {10 + 100 * (63 / 127.f) / std::max(63 / 127.f, 0.2f), 22}, {110, 58}});
  // Full sustain, no times: T = 0.45; the plateau spans the whole width at the top.
  expect_points(envelope_points(r, Adsr{0, 0, 127, 0}),
                {{10, 58}, {10, 22}, {10, 22}, {110, 22}, {110, 58}});
  // A = D = R = 1, S = 0.5: T = 3.45.
  const float t = 3.45f;
  const float ys = 58 - 36 * (64 / 127.f);
  expect_points(envelope_points(r, Adsr{127, 127, 64, 127}),
                {{10, 58}, {10 + 100 / t, 22}, {10 + 200 / t, ys}, {10 + 100 * 2.45f / t, ys},
                 {110, 58}});
}

TEST(ShapeDrawings, EnvelopeStrokeIsUnscaled) {
  varne::testing::UiHarness h;
  const varne::Color32 c = varne::Color32::rgb(0xff, 0x80, 0x20);
  h.frame([&](varne::Ui& ui) { draw_env(ui, kBox, Adsr{10, 20, 30, 40}, c); });
  ASSERT_EQ(h.ops().size(), 1u);
  const varne::PaintOp& op = h.ops()[0];
  EXPECT_EQ(op.kind, varne::PaintOp::Kind::Polyline);
  EXPECT_EQ(op.color, c);
  EXPECT_FLOAT_EQ(op.width, 1.2f);
  EXPECT_EQ(op.points.size(), 5u);
}

TEST(ShapeDrawings, RandomLevels) {
  EXPECT_NEAR(preview_level(0), 0.618707560, 1e-8);
  EXPECT_NEAR(preview_level(-1), 0.383047226, 1e-8);
  // The 32-bit multiply wraps instead of overflowing.
  const double big = preview_level(2147483647);
  EXPECT_GE(big, -1.0);
  EXPECT_LE(big, 1.0);
}

TEST(ShapeDrawings, Previews) {
  struct Case {
    std::string name;
    LfoShape shape;
    float phase;
    std::size_t count;
    std::vector<float> jump_xs;
  };
  const std::vector<Case> cases = {
      {"saw at 0: one straight line", LfoShape::Saw, 0.0f, 2, {}},
      {"ramp at 0", LfoShape::Ramp, 0.0f, 2, {}},
      {"saw at 0.3: one jump", LfoShape::Saw, 0.3f, 4, {70}},
      {"square at 0: jump at the middle", LfoShape::Sqr, 0.0f, 4, {50}},
      {"square at 0.25", LfoShape::Sqr, 0.25f, 6, {25, 75}},
      {"square, negative phase wraps", LfoShape::Sqr, -0.75f, 6, {25, 75}},
      {"triangle at 0.25: corners, no jumps", LfoShape::Tri, 0.25f, 4, {}},
      {"sample and hold at 0", LfoShape::Sh, 0.0f, 8, {25, 50, 75}},
      {"sample and hold at 0.1", LfoShape::Sh, 0.1f, 10, {15, 40, 65, 90}},
      {"sample and glide", LfoShape::Sg, 0.4f, 33, {}},
      {"sine", LfoShape::Sin, 0.0f, 33, {}},
      {"NaN phase", LfoShape::Sh, std::nanf(""), 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Point> p = lfo_points(kBox, c.shape, c.phase);
    EXPECT_EQ(p.size(), c.count);
    const std::vector<float> xs = jumps(p);
    ASSERT_EQ(xs.size(), c.jump_xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.jump_xs[i], 1e-3);
    for (const Point& q : p) {
      EXPECT_GE(q.x, 0.0f);
      EXPECT_LE(q.x, 100.0f);
    }
  }
}

TEST(ShapeDrawings, PreviewValues) {
  // Saw at 0 rises from −1 to just below +1.
  expect_points(piecewise_lfo(kBox, LfoShape::Saw, 0.0f), {{0, 90}, {100, 50 - 40 * 0.998f}});
  // Square at 0.25: starts high, drops to −1 at t = 0.25, back to +1 at 0.75.
  expect_points(piecewise_lfo(kBox, LfoShape::Sqr, 0.25f),
                {{0, 10}, {25, 10}, {25, 90}, {75, 90}, {75, 10}, {100, 10}});
  // Sample and hold at 0: the levels of steps 0..3, each flat for a quarter.
  std::vector<Point> sh = stepped_lfo(kBox, false, 0.0f);
  ASSERT_EQ(sh.size(), 8u);
  for (int k = 0; k < 4; ++k) {
    const auto y = static_cast<float>(50 - 40 * preview_level(k));
    EXPECT_NEAR(sh[static_cast<std::size_t>(2 * k)].y, y, 1e-3) << k;
    EXPECT_NEAR(sh[static_cast<std::size_t>(2 * k + 1)].y, y, 1e-3) << k;
  }
  // Sample and glide at 0 starts on the level of step −1 (not of step 3).
  EXPECT_NEAR(stepped_lfo(kBox, true, 0.0f)[0].y, 50 - 40 * preview_level(-1), 1e-3);
  // The sine falls first: v = sin(−2π·t).
  EXPECT_NEAR(sine_lfo(kBox, 0.0f)[8].y, 90, 1e-3);
}

TEST(ShapeDrawings, PreviewStrokeIsUnscaled) {
  varne::testing::UiHarness h;
  const varne::Color32 c = varne::Color32::rgb(0xee, 0xee, 0xee);
  h.frame([&](varne::Ui& ui) { draw_lfo(ui, kBox, LfoShape::Sg, 0.0f, c); });
  ASSERT_EQ(h.ops().size(), 1u);
  EXPECT_EQ(h.ops()[0].kind, varne::PaintOp::Kind::Polyline);
  EXPECT_FLOAT_EQ(h.ops()[0].width, 1.2f);
  EXPECT_EQ(h.ops()[0].points.size(), 33u);
}

TEST(ShapeDrawings, Slot4) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "-      +"},       {"5", "-  5   +"},        {"C2", "-  C2  +"},
      {"064", "- 064  +"},     {"±00", "- ±00  +"},        {"L20C", "- L20C +"},
      {"12345", "- 12345 +"},  {"123456", "- 123456 +"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(slot4(text), shown) << text;
}

}  // namespace
}  // namespace dobrix::sound::shape_drawings_tests
