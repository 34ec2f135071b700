#include "instrument/ui/widgets/bank_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/response.h"
#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/ui_key.h"
#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/bank_answer.h"

namespace dobrix::widgets::bank_number_tests {
namespace {

using varne::Rect;
using varne::Ui;
using varne::UiKey;
using varne::testing::UiHarness;

// A kit-menu row low in a 400 × 300 editor: the box stands above it.
constexpr Rect kRow{20, 200, 220, 226};
constexpr Rect kBox{20, 130, 108, 196};

// An open box; the first frame is the opening one.
struct Box {
  UiHarness h;
  std::optional<std::uint8_t> current;
  BankAnswer answer;

  void frame(bool fresh = false, bool cancel = false) {
    h.frame([&](Ui& ui) { answer = bank_number(ui, kRow, current, fresh, cancel); });
  }
  // Opens the box and waits for its entry to take the keyboard.
  void open() {
    frame(true);
    EXPECT_EQ(answer, BankAnswer::open());
    frame();
    frame();
  }
  std::string text() {
    const auto* kept =
        h.context().get_temp<std::string>(varne::WidgetId::of("dobrix-bank-number").value());
    return kept != nullptr ? *kept : "(none)";
  }
};

TEST(BankNumber, TypingAndKeys) {
  struct Case {
    std::string name;
    std::function<void(UiHarness&)> input;
    std::string text;
    BankAnswer answer;
  };
  auto type = [](std::string typed, bool enter) {
    return [=](UiHarness& h) {
      h.text(typed);
      if (enter) h.key(UiKey::Enter);
    };
  };
  const std::vector<Case> cases = {
      {"letters and a fourth digit are dropped", type("1a2b3c4", false), "123", BankAnswer::open()},
      {"a sign is dropped", type("+12", false), "12", BankAnswer::open()},
      {"Enter commits", type("+12", true), "12", BankAnswer::commit(12)},
      {"leading zeros", type("007", true), "007", BankAnswer::commit(7)},
      {"the highest bank", type("127", true), "127", BankAnswer::commit(127)},
      {"above the highest bank", type("128", true), "128", BankAnswer::open()},
      {"Enter without a number", type("", true), "", BankAnswer::open()},
      {"a click inside", [](UiHarness& h) { h.click(60, 140); }, "", BankAnswer::open()},
      {"a click on the edge", [](UiHarness& h) { h.click(kBox.x1, kBox.y1); }, "",
       BankAnswer::open()},
      {"a click outside", [](UiHarness& h) { h.click(300, 50); }, "", BankAnswer::cancel()},
      {"a click on the row", [](UiHarness& h) { h.click(60, 210); }, "", BankAnswer::cancel()},
  };
  for (const Case& c : cases) {
    Box box;
    box.open();
    c.input(box.h);
    // Text arrives in one frame; Enter and clicks answer in the next (a click on its release).
    std::optional<BankAnswer> first_answer;
    for (int i = 0; i < 3; ++i) {
      box.frame();
      if (box.answer != BankAnswer::open() && !first_answer) first_answer = box.answer;
    }
    EXPECT_EQ(box.text(), c.text) << c.name;
    EXPECT_EQ(first_answer.value_or(BankAnswer::open()), c.answer) << c.name;
  }
}

TEST(BankNumber, OpeningCancelAndSeed) {
  // The click that opens the box ends on its opening frame, which seeds the text and ignores it.
  Box box;
  box.current = 42;
  box.h.frame([](Ui&) {});
  box.h.click(300, 50);
  box.h.frame([](Ui&) {});
  box.frame(true);
  EXPECT_EQ(box.answer, BankAnswer::open());
  EXPECT_EQ(box.text(), "42");
  box.frame(false, true);
  EXPECT_EQ(box.answer, BankAnswer::cancel());
  // Reopened later without a number: an empty text.
  box.h.frame([](Ui&) {});
  box.current.reset();
  box.frame(true);
  EXPECT_EQ(box.text(), "");
}

// The toolkit keeps a field's last cursor when the field takes the keyboard again: a second
// opening still replaces the number it shows.
TEST(BankNumber, EveryOpeningReplacesTheShownNumber) {
  Box box;
  box.current = 42;
  for (int opening = 0; opening < 2; ++opening) {
    box.open();
    box.h.text("7");
    box.frame();
    EXPECT_EQ(box.text(), "7") << opening;
    box.frame(false, true);
    box.h.frame([](Ui&) {});
  }
}

TEST(BankNumber, IsAPanelThatSwallowsClicks) {
  UiHarness h;
  const varne::WidgetId beneath = varne::WidgetId::of("test-beneath-box");
  bool clicked_beneath = false;
  auto frame = [&](bool fresh) {
    h.frame([&](Ui& ui) {
      clicked_beneath = ui.interact(beneath, {0, 0, 400, 300}, varne::Sense::click_only()).clicked();
      bank_number(ui, kRow, std::nullopt, fresh, false);
    });
  };
  frame(true);
  bool panel = false;
  for (const varne::PaintOp& op : h.ops()) {
    panel = panel || (op.kind == varne::PaintOp::Kind::RectFilled && op.rect == kBox &&
                      op.color == theme::PANEL);
  }
  EXPECT_TRUE(panel);
  h.click(30, 190);
  frame(false);
  frame(false);
  EXPECT_FALSE(clicked_beneath);
}

TEST(BankNumber, StandsAboveItsRowElseBelow) {
  struct Case {
    std::string name;
    Rect anchor;
    Rect box;
  };
  constexpr Rect kArea{0, 0, 400, 300};
  const std::vector<Case> cases = {
      {"above", kRow, kBox},
      {"below near the top", {20, 40, 220, 66}, {20, 70, 108, 136}},
      {"exactly fits above", {20, 70, 220, 96}, {20, 0, 108, 66}},
      {"pushed left at the right edge", {350, 200, 390, 226}, {312, 130, 400, 196}},
      {"never left of the area", {0, 200, 40, 226}, {0, 130, 88, 196}},
  };
  for (const Case& c : cases) EXPECT_EQ(bank_box_rect(c.anchor, kArea), c.box) << c.name;

  theme::set_scale(0.5f);
  EXPECT_EQ(bank_box_rect(kRow, kArea), (Rect{20, 165, 64, 198}));
  theme::set_scale(1.0f);
}

}  // namespace
}  // namespace dobrix::widgets::bank_number_tests
