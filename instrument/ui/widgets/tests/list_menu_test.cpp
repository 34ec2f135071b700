/*
 * Drives a list menu frame by frame and reads its layout, scrolling, highlights and answers from
 * the painted operations. At font 20 a row is 26 points high with margins of 4 above and below the
 * rows, so twelve rows make a panel of 12 × 26 + 8 = 320. A fresh frame opens the menu, sets its
 * scroll offset anew and ignores input; later frames keep the offset and react. Tests therefore
 * show the menu fresh first, queue input, and then show it again.
 */
#include "instrument/ui/widgets/list_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/ui/testing/recording_cursor.h"
#include "instrument/ui/theme/fonts.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/cursor.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/popover.h"

namespace dobrix::widgets {
namespace {

using varne::Color32;
using varne::PaintOp;
using varne::Rect;
using varne::Ui;

constexpr Color32 kMenuAccent = Color32::rgb(0x3c, 0xff, 0x6d);
// Left of the editor's middle and near its top, so the panel normally opens downwards with its top
// left corner at (50, 66).
constexpr Rect kAnchor{50, 40, 150, 66};

// The labels carry the row number because `drawn_offset` reads it back from them.
std::vector<MenuItem> numbered(std::size_t count) {
  std::vector<MenuItem> items;
  for (std::size_t i = 0; i < count; ++i) items.push_back({"item " + std::to_string(i)});
  return items;
}

// `checked` must be below `count`, since the row is indexed without a check.
std::vector<MenuItem> checked_at(std::size_t count, std::size_t checked) {
  std::vector<MenuItem> items = numbered(count);
  items[checked].checked = true;
  return items;
}

// An 800 × 600 editor with its fonts, after an idle frame; one list menu of font 20 and 12 rows
// at `kAnchor` per frame.
class ListMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    h.frame([](Ui& ui) { install_font(ui.context()); });
  }
  // The scale is shared by the whole theme, so a test that halves it must not leave it so for the
  // next one.
  void TearDown() override { theme::set_scale(1.0f); }

  // One frame of the menu; answers it and keeps its rectangle.
  MenuAnswer show(const std::vector<MenuItem>& items, bool fresh,
                  const std::function<void(Ui&)>& after = {}) {
    MenuAnswer answer;
    h.frame([&](Ui& ui) {
      // Takes the same anchor, rows, font size and side as the menu itself; otherwise `rect` would
      // not describe the panel that was painted.
      rect = menu_rect(ui, kAnchor, items, MenuRows{12}, MenuFontSize{20}, false);
      answer = menu(ui, kAnchor, items, kMenuAccent, fresh, MenuFontSize{20}, MenuRows{12}, false);
      // Runs in the same frame after the menu, so it sees what the menu left of the input, such as
      // the scroll delta.
      if (after) after(ui);
    });
    return answer;
  }

  // The scroll offset the last frame drew with, read from where its rows' labels stand.
  std::optional<float> drawn_offset(float scale = 1.0f) const {
    // The first visible row is enough: its place without scrolling, less where its label stands,
    // is the offset. If item 14 is drawn with its middle 4 points below the panel's top, the
    // offset is 4 + 14 × 26 + 13 - 4 = 377. The result is in scaled points, and empty when no row
    // was drawn.
    for (const PaintOp& op : h.ops()) {
      if (op.kind != PaintOp::Kind::Text || op.text.rfind("item ", 0) != 0) continue;
      const float row = std::stof(op.text.substr(5));
      return rect.y0 + (4 + row * 26 + 13) * scale - (op.rect.y0 + op.rect.y1) / 2;
    }
    return std::nullopt;
  }

  std::vector<std::string> drawn_labels() const {
    std::vector<std::string> out;
    for (const PaintOp& op : h.ops()) {
      if (op.kind == PaintOp::Kind::Text) out.push_back(op.text);
    }
    return out;
  }

  testing::RecordingCursor cursor;
  varne::testing::UiHarness h{800.0f, 600.0f};
  Rect rect;
};

TEST_F(ListMenu, OpensWithTheCheckedRowInTheMiddle) {
  struct OpenCase {
    std::optional<std::size_t> checked;
    float offset;
  };
  // The middle of row 20 lies at 4 + 520 + 13 = 537, and half the panel is 160, which gives 377.
  // Rows 0 and 5 would need a negative offset and stay at 0; row 29 would need 611 but stops at
  // the end of the list, 30 × 26 - 312 = 468.
  for (const OpenCase& c : {OpenCase{20, 377}, OpenCase{0, 0}, OpenCase{29, 468},
                            OpenCase{std::nullopt, 0}, OpenCase{5, 0}}) {
    show(c.checked ? checked_at(30, *c.checked) : numbered(30), true);
    EXPECT_EQ(rect.height(), 320.0f);
    EXPECT_FLOAT_EQ(drawn_offset().value(), c.offset) << c.checked.value_or(99);
  }
  // Row 20 is the middle one of the rows shown (14.5 to 26.5), in the accent colour.
  show(checked_at(30, 20), true);
  const std::vector<std::string> labels = drawn_labels();
  EXPECT_EQ(labels.front(), "item 14");
  EXPECT_EQ(labels.back(), "item 26");
  for (const PaintOp& op : h.ops()) {
    if (op.kind == PaintOp::Kind::Text) {
      EXPECT_EQ(op.color, op.text == "item 20" ? kMenuAccent : theme::TEXT) << op.text;
    }
  }
}

TEST_F(ListMenu, WheelMovesAtMostTwoRowsAndStaysWithTheMenu) {
  const std::vector<MenuItem> items = numbered(30);
  show(items, true);
  h.move(100, 200);
  struct WheelCase {
    float lines;  // 20 points each, positive up
    float offset;
  };
  // A step is capped at two rows, 52 points. Ten lines would be 200 but move 52; one more line
  // adds 20, making 72; four lines back are 80, capped to 52, and leave 20.
  for (const WheelCase& c : {WheelCase{-10, 52}, WheelCase{-1, 72}, WheelCase{4, 20},
                             WheelCase{-100, 72}, WheelCase{3, 20}, WheelCase{1, 0}}) {
    h.wheel_lines(c.lines);
    // Starts at -1, so a zero afterwards proves that the menu took the scroll and that the
    // callback ran.
    float later = -1.0f;
    show(items, false, [&](Ui& ui) { later = ui.scroll_delta().y; });
    EXPECT_FLOAT_EQ(drawn_offset().value(), c.offset) << c.lines;
    EXPECT_EQ(later, 0.0f) << c.lines;
  }
  // Twelve capped steps would come to 624, past the end of the list, so the offset has to stop at
  // 468.
  for (int i = 0; i < 12; ++i) {
    h.wheel_lines(-10);
    show(items, false);
  }
  EXPECT_FLOAT_EQ(drawn_offset().value(), 468.0f);
  // The opening frame ignores the wheel; away from the menu it scrolls whatever is beneath.
  h.wheel_lines(-10);
  show(items, true);
  EXPECT_FLOAT_EQ(drawn_offset().value(), 0.0f);
  h.move(600, 500);
  h.wheel_lines(-10);
  float beneath = 0.0f;
  show(items, false, [&](Ui& ui) { beneath = ui.scroll_delta().y; });
  EXPECT_FLOAT_EQ(drawn_offset().value(), 0.0f);
  EXPECT_EQ(beneath, -200.0f);
}

TEST_F(ListMenu, StaysInsideTheEditor) {
  struct PlaceCase {
    std::string name;
    Rect anchor;
    bool above;
    float area_height;
    Rect expected;  // x1 is left + the widest label + 24
  };
  // Three items of one width make a panel 3 × 26 + 8 = 86 high; thirty make 320.
  const std::vector<PlaceCase> cases = {
      {"below", {50, 40, 150, 66}, false, 600, {50, 66, 0, 66 + 86}},
      {"near the bottom", {50, 560, 150, 586}, false, 600, {50, 560 - 86, 0, 560}},
      {"near the right edge", {780, 40, 800, 66}, false, 600, {-1, 66, 800, 66 + 86}},
      {"above", {50, 300, 150, 326}, true, 600, {50, 300 - 86, 0, 300}},
      {"above near the top", {50, 10, 150, 36}, true, 600, {50, 36, 0, 36 + 86}},
      {"taller than the editor", {50, 40, 150, 66}, false, 300, {50, 0, 0, 320}},
  };
  // Each case needs an editor of its own height, hence a harness of its own. A panel that would
  // pass the bottom flips above its anchor (586 + 86 = 672, over 600), and one asked to stand
  // above flips below when 10 - 86 leaves the top.
  for (const PlaceCase& c : cases) {
    varne::testing::UiHarness editor(800.0f, c.area_height);
    const std::vector<MenuItem> items = numbered(c.area_height < 320 ? 30 : 3);
    Rect got;
    float widest = 0.0f;
    editor.frame([&](Ui& ui) {
      for (const MenuItem& item : items) widest = std::max(widest, text_width(ui, item.label, 20));
      got = menu_rect(ui, c.anchor, items, MenuRows{12}, MenuFontSize{20}, c.above);
    });
    Rect expected = c.expected;
    // The width depends on the font, so the table leaves one side open: -1 for a left edge counted
    // back from the right one, 0 for a right edge counted from the left.
    if (expected.x0 < 0) expected.x0 = expected.x1 - (widest + 24);
    if (expected.x1 == 0) expected.x1 = expected.x0 + widest + 24;
    EXPECT_EQ(got, expected) << c.name;
  }
}

TEST_F(ListMenu, ClicksPickEnabledRowsAndCloseOutside) {
  std::vector<MenuItem> items = numbered(5);
  items[2].enabled = false;
  struct ClickCase {
    std::string name;
    float x;
    float y;  // from the menu's top
    int button;
    MenuAnswer answer;
  };
  const std::vector<ClickCase> cases = {
      {"row 1", 100, 4 + 26 + 13, 0, MenuAnswer::picked(1)},
      {"row 3 by the right button", 100, 4 + 3 * 26 + 13, 1, MenuAnswer::picked(3)},
      {"disabled row", 100, 4 + 2 * 26 + 13, 0, MenuAnswer::open()},
      {"top margin", 100, 2.5f, 0, MenuAnswer::open()},
      {"bottom margin", 100, 4 + 5 * 26 + 2.5f, 0, MenuAnswer::open()},
      {"left border", 50, 60, 0, MenuAnswer::open()},
      {"outside", 400, 60, 0, MenuAnswer::closed()},
      {"outside by the middle button", 400, 60, 2, MenuAnswer::closed()},
  };
  for (const ClickCase& c : cases) {
    show(items, true);
    const float top = rect.y0;
    h.click(c.x, top + c.y, c.button);
    MenuAnswer answer = show(items, false);
    // The answer may come with the press or with the release, so an open menu gets a second frame
    // before the case is judged.
    if (answer == MenuAnswer::open()) answer = show(items, false);
    EXPECT_EQ(answer, c.answer) << c.name;
  }
  // The frame that opens the menu neither picks nor closes.
  for (const float x : {100.0f, 400.0f}) {
    // Both a click on row 0 and one outside are tried, and both frames that could answer are shown
    // as fresh.
    show(items, true);
    h.click(x, rect.y0 + 4 + 13);
    EXPECT_EQ(show(items, true), MenuAnswer::open());
    EXPECT_EQ(show(items, true), MenuAnswer::open());
  }
}

TEST_F(ListMenu, HighlightsTheEnabledRowUnderThePointer) {
  std::vector<MenuItem> items = numbered(5);
  items[2].enabled = false;
  items[1].icon_set = 0;
  items[1].icon_index = 3;
  show(items, true);
  // The middle of row 1: margin, one row, half a row. Its highlight therefore runs from 30 to 56
  // below the top, one point in from either side.
  h.move(100, rect.y0 + 4 + 26 + 13);
  show(items, false, [](Ui&) { finish_cursor(); });
  std::vector<PaintOp> fills;
  for (const PaintOp& op : h.ops()) {
    if (op.kind == PaintOp::Kind::RectFilled && op.color == MENU_HOVER) fills.push_back(op);
    // The icon is drawn in its row's colour, after its label.
    if (op.kind == PaintOp::Kind::Polyline) {
      EXPECT_EQ(op.color, theme::TEXT);
    }
    if (op.kind == PaintOp::Kind::Text && op.text == "item 2") {
      EXPECT_EQ(op.color, theme::TEXT_DISABLED);
    }
  }
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].rect, (Rect{rect.x0 + 1, rect.y0 + 30, rect.x1 - 1, rect.y0 + 56}));
  // Only the hovering frame calls `finish_cursor`, so exactly one icon is recorded.
  EXPECT_EQ(cursor.take(), std::vector{varne::CursorIcon::PointingHand});

  h.move(100, rect.y0 + 4 + 2 * 26 + 13);
  show(items, false, [](Ui&) { finish_cursor(); });
  for (const PaintOp& op : h.ops()) EXPECT_NE(op.color, MENU_HOVER);
}

TEST_F(ListMenu, RowsShowingLessThanAPointAreLeftOut) {
  const std::vector<MenuItem> items = numbered(30);
  show(items, true);
  h.move(100, 300);
  // 28.5 points is below the 52 point cap, so it arrives whole. Row 0 then ends at 4 + 26 - 28.5 =
  // 1.5 below the panel's top.
  h.wheel_lines(-28.5f / 20.0f);  // row 0 keeps half a point inside the clip
  show(items, false);
  ASSERT_FLOAT_EQ(drawn_offset().value(), 28.5f);
  EXPECT_EQ(drawn_labels().front(), "item 1");
  // 1.25 lies on the sliver of row 0 that is left. As the row is not drawn, it must not be picked
  // or highlighted either.
  h.move(100, rect.y0 + 1.25f);
  h.click(100, rect.y0 + 1.25f);
  EXPECT_EQ(show(items, false), MenuAnswer::open());
  EXPECT_EQ(show(items, false), MenuAnswer::open());
  for (const PaintOp& op : h.ops()) EXPECT_NE(op.color, MENU_HOVER);
  EXPECT_EQ(drawn_labels().front(), "item 1");
}

TEST_F(ListMenu, EmptyListIsABarePanelThatOnlyCloses) {
  for (const float scale : {1.0f, 0.5f}) {
    theme::set_scale(scale);
    show({}, true);
    EXPECT_EQ(rect, (Rect{50, 66, 50 + 24 * scale, 66 + 8 * scale})) << scale;
  }
  // The scale is still one half here, so the panel reaches just from (50, 66) to (62, 70), and
  // this click falls inside it.
  h.click(51, 67);
  EXPECT_EQ(show({}, false), MenuAnswer::open());
  EXPECT_EQ(show({}, false), MenuAnswer::open());
  h.click(300, 300);
  MenuAnswer answer = show({}, false);
  if (answer == MenuAnswer::open()) answer = show({}, false);
  EXPECT_EQ(answer, MenuAnswer::closed());
}

TEST_F(ListMenu, MeasuresScaleWithFontAndEditor) {
  theme::set_scale(0.5f);
  show(checked_at(30, 20), true);
  // 13 points a row: 12 rows and the margins make 160, and the offset halves.
  EXPECT_EQ(rect.height(), 160.0f);
  // `drawn_offset` needs the scale in use to place the rows; the offset it finds is 188.5.
  EXPECT_FLOAT_EQ(drawn_offset(0.5f).value() * 2, 377.0f);
}

}  // namespace
}  // namespace dobrix::widgets
