/*
 * Draws single value bars into a harness frame and checks the rectangle that comes out. Each case
 * holds a closure that draws one field; bar_of runs it, picks the filled rectangle from the
 * frame's paint operations and checks its colour, and the test then compares the edges. An empty
 * optional means that no bar may be painted.
 */
#include "instrument/ui/widgets/value_fill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::widgets::value_fill_tests {
namespace {

using varne::Rect;
using varne::Ui;
using varne::testing::UiHarness;

constexpr Rect kBarField{50, 20, 150, 46};
constexpr varne::Color32 kBarColor = varne::Color32::rgb(0x3c, 0xb1, 0xff);

// The one filled rectangle a frame painted, if any.
std::optional<Rect> bar_of(UiHarness& h, const std::function<void(Ui&)>& body) {
  h.frame(body);
  std::optional<Rect> bar;
  for (const varne::PaintOp& op : h.ops()) {
    if (op.kind != varne::PaintOp::Kind::RectFilled) continue;
    // EXPECT, since an ASSERT can't be used in a function that returns a value. The loop goes on,
    // and the last bar is the one returned.
    EXPECT_FALSE(bar) << "more than one bar";
    EXPECT_EQ(op.color, theme::fade(kBarColor, 0x33));
    bar = op.rect;
  }
  return bar;
}

TEST(ValueFill, Bars) {
  struct Case {
    std::string name;
    std::function<void(Ui&)> draw;
    std::optional<Rect> bar;
  };
  auto i32 = [](std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return [=](Ui& ui) { value_fill_i32(ui, kBarField, kBarColor, v, lo, hi); };
  };
  auto f32 = [](float v, float lo, float hi) {
    return [=](Ui& ui) { value_fill_f32(ui, kBarField, kBarColor, v, lo, hi); };
  };
  // A range symmetric about zero fills from the middle, x = 100; the others fill from the left.
  // For 0 in -100 to 60 that is 100 / 160 = 0.625 of the width, so the bar ends at 112.5. The log
  // case is halfway because sqrt(20 * 20000) is about 632.4555. The widest range spans more than a
  // signed 32-bit difference can hold.
  const std::vector<Case> cases = {
      {"centred at zero", i32(0, -63, 63), std::nullopt},
      {"centred, top", i32(63, -63, 63), Rect{100, 20, 150, 46}},
      {"centred, bottom", i32(-63, -63, 63), Rect{50, 20, 100, 46}},
      {"centred, beyond the range", i32(-200, -63, 63), Rect{50, 20, 100, 46}},
      {"left, at the bottom", i32(0, 0, 127), std::nullopt},
      {"left, full", i32(127, 0, 127), Rect{50, 20, 150, 46}},
      // Not symmetric about zero: from the left.
      {"left, signed range", i32(0, -100, 60), Rect{50, 20, 112.5f, 46}},
      {"left, under half a point", i32(1, 0, 1000), std::nullopt},
      {"left, just over half a point", i32(6, 0, 1000), Rect{50, 20, 50.6f, 46}},
      {"empty range", i32(5, 10, 10), std::nullopt},
      {"widest range", i32(0, INT32_MIN, INT32_MAX), Rect{50, 20, 100, 46}},
      {"log, half", f32(632.4555f, 20, 20000), Rect{50, 20, 100, 46}},
      {"log, below the range", f32(5, 20, 20000), std::nullopt},
      {"log, above the range", f32(1e9f, 20, 20000), Rect{50, 20, 150, 46}},
      {"log, no positive minimum", f32(100, 0, 20000), std::nullopt},
  };
  UiHarness h;
  for (const Case& c : cases) {
    std::optional<Rect> bar = bar_of(h, c.draw);
    // Ends the test on a mismatch, as the lines below read c.bar without testing it.
    ASSERT_EQ(bar.has_value(), c.bar.has_value()) << c.name;
    if (!bar) continue;
    EXPECT_NEAR(bar->x0, c.bar->x0, 1e-3) << c.name;
    EXPECT_NEAR(bar->x1, c.bar->x1, 1e-3) << c.name;
    EXPECT_EQ(bar->y0, c.bar->y0) << c.name;
    EXPECT_EQ(bar->y1, c.bar->y1) << c.name;
  }
}

}  // namespace
}  // namespace dobrix::widgets::value_fill_tests
