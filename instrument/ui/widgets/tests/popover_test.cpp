/*
 * Checks that a popover panel paints its fill and border and takes the clicks that land on it,
 * while a widget beneath still gets those beside it.
 */
#include "instrument/ui/widgets/popover.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/buttons.h"

namespace dobrix::widgets {
namespace {

using varne::PaintOp;
using varne::Rect;
using varne::Ui;
using varne::WidgetId;

TEST(Popover, PaintsThePanelAndKeepsClicksFromWidgetsBeneath) {
  const Rect panel{50, 50, 150, 120};
  const Rect beneath{0, 0, 200, 200};
  varne::testing::UiHarness h;
  // Gathered with |= over the frames, so a click reported in either the press or the release frame
  // counts.
  bool clicked = false;
  const auto frame = [&](Ui& ui) {
    clicked |= click(ui, WidgetId::of("beneath"), beneath);
    paint_popover(ui, panel, WidgetId::of("panel"));
  };
  h.frame(frame);
  const std::vector<PaintOp> expected = {
      {PaintOp::Kind::RectFilled, panel, theme::PANEL, 0.0f, {}, {}, {}},
      {PaintOp::Kind::RectStroke, panel, theme::fade(theme::TEXT, 0x5a), 1.0f, {}, {}, {}},
  };
  EXPECT_EQ(h.ops(), expected);
  EXPECT_EQ(MENU_HOVER, theme::fade(theme::TEXT, 0x30));

  for (const float x : {50.0f, 100.0f, 150.0f}) {  // edges count as the panel's
    h.click(x, 80);
    h.frame(frame);
    h.frame(frame);
    EXPECT_FALSE(clicked) << x;
  }
  // x 170 lies past the panel's right edge at 150 but inside the widget beneath, which reaches
  // 200.
  h.click(170, 80);
  h.frame(frame);
  h.frame(frame);
  EXPECT_TRUE(clicked);
}

}  // namespace
}  // namespace dobrix::widgets
