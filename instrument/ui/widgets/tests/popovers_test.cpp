/*
 * Drives the confirmations, the notices and the busy note frame by frame through a test harness
 * and checks what they answer and paint. A click test draws an idle frame first, finds the texts
 * and the panel among its paint ops, and aims the click at those rects rather than at fixed
 * coordinates. The bodies capture the flags and the answer by reference, so a test can change the
 * input between frames and read the answer of the last one. The shared button width is checked on
 * the layout function alone, without a Ui.
 */
#include "instrument/ui/widgets/popovers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/cursor_icon.h"
#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/ui/theme/fonts.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/cursor.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/pointer_hold.h"
#include "instrument/ui/widgets/popover_layout.h"

namespace dobrix::widgets::popovers_test {
namespace {

using varne::Color32;
using varne::PaintOp;
using varne::Point;
using varne::Rect;
using varne::Ui;

constexpr Color32 kRed = Color32::rgb(0xff, 0x46, 0x5f);
constexpr Rect kAnchor{300, 300, 380, 326};
constexpr std::string_view kMessage = "Loading a sound from file will override current settings!";

// The popover's panel among the ops.
std::optional<Rect> panel(const std::vector<PaintOp>& ops) {
  for (const PaintOp& op : ops) {
    if (op.kind == PaintOp::Kind::RectFilled && op.color == theme::PANEL) return op.rect;
  }
  return std::nullopt;
}

// The first text op that reads exactly `t`. A label that was cut or not drawn gives nullopt, and
// value() at the call then throws, which fails the test.
std::optional<PaintOp> text(const std::vector<PaintOp>& ops, std::string_view t) {
  for (const PaintOp& op : ops) {
    if (op.kind == PaintOp::Kind::Text && op.text == t) return op;
  }
  return std::nullopt;
}

Point middle(const Rect& r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }

// An editor's context (its fonts installed) after an idle frame.
struct Stage {
  // Fonts must be in the context before a body measures or draws text, so the first frame only
  // installs them.
  Stage() {
    h.frame([](Ui& ui) { install_font(ui.context()); });
  }
  // Draws `body` once without input and answers the ops.
  const std::vector<PaintOp>& idle(const std::function<void(Ui&)>& body) {
    // The reference is to the harness's own list, which later frames replace: a caller that draws
    // again must copy it first.
    h.frame(body);
    return h.ops();
  }
  // Clicks at `at` (a press frame, then a release frame).
  void click(Point at, const std::function<void(Ui&)>& body) {
    h.click(at.x, at.y);
    h.frame(body);
    h.frame(body);
  }
  varne::testing::UiHarness h{800.0f, 600.0f};
};

// Where a case clicks, from the idle frame's ops.
enum class Spot : std::uint8_t { None, First, Second, Third, Between, Message, Outside };

std::optional<Point> spot(const std::vector<PaintOp>& ops, Spot where,
                          const std::vector<std::string_view>& labels, std::string_view message) {
  const auto label = [&](std::size_t i) { return middle(text(ops, labels.at(i)).value().rect); };
  switch (where) {
    case Spot::None:
      return std::nullopt;
    case Spot::First:
      return label(0);
    case Spot::Second:
      return label(1);
    case Spot::Third:
      return label(2);
    case Spot::Between:
      // Halfway between the two label centres, which must fall in the gap, since the buttons share
      // one width.
      return Point{(label(0).x + label(1).x) / 2, label(0).y};
    case Spot::Message:
      return middle(text(ops, message).value().rect);
    case Spot::Outside:
      return Point{panel(ops).value().x1 + 30, panel(ops).value().y0 + 5};
  }
  return std::nullopt;
}

// One row of the answer table, shared by four popovers. confirm gives 0 or 1 for its buttons and 2
// for no answer; confirm_learn gives 0 or 1 for its first two and 255 for no answer. Escape or a
// click outside counts as cancelling, which is 1 for confirm and 2 for confirm_learn.
struct AnswerCase {
  std::string name;
  bool fresh;
  bool escape;
  Spot where;
  std::uint8_t confirm;  // the answers of confirm and confirm_learn
  std::uint8_t learn;
  bool dismissed;        // of notice and scale_warning
};

// The order of precedence: Escape answers even when the popover is fresh, a fresh popover ignores
// a click on its button, and otherwise the place of the click decides.
TEST(Popover, AnswersInTheirOrder) {
  const std::vector<AnswerCase> cases = {
      {"idle", false, false, Spot::None, 2, 255, false},
      {"fresh and escape", true, true, Spot::First, 1, 2, true},
      {"escape", false, true, Spot::None, 1, 2, true},
      {"fresh, a click on a button", true, false, Spot::First, 2, 255, false},
      {"first button", false, false, Spot::First, 0, 0, true},
      {"second button", false, false, Spot::Second, 1, 1, true},
      {"between the buttons", false, false, Spot::Between, 2, 255, false},
      {"on the message", false, false, Spot::Message, 2, 255, false},
      {"outside", false, false, Spot::Outside, 1, 2, true},
  };
  const std::vector<std::string_view> two = {"[load]", "[cancel]"};
  const std::vector<std::string_view> three = {"[reassign]", "[keep both]", "[cancel]"};
  const std::array<std::string_view, 2> lines = {"This file is not a supported WAV sample",
                                                 "Supported: WAV, 16/24-bit PCM or 32-bit float"};
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // A new Stage for each popover, so no pointer state carries over from the one before.
      Stage st;
      std::uint8_t answer = 99;
      bool fresh = false;
      bool escape = false;
      const auto body = [&](Ui& ui) {
        answer = confirm(ui, kAnchor, kMessage, two[0], two[1], kRed, fresh, escape);
      };
      const std::optional<Point> at = spot(st.idle(body), c.where, two, kMessage);
      // Set only after the idle frame: that frame lays the popover out without input, and both
      // click frames then see the flags.
      fresh = c.fresh;
      escape = c.escape;
      // With no spot to click, one frame is enough for Escape or for doing nothing.
      at ? st.click(*at, body) : void(st.h.frame(body));
      EXPECT_EQ(answer, c.confirm) << "confirm";
      EXPECT_TRUE(panel(st.h.ops())) << "still drawn";
    }
    {
      Stage st;
      std::uint8_t answer = 99;
      bool fresh = false;
      bool escape = false;
      const auto body = [&](Ui& ui) {
        answer = confirm_learn(ui, kAnchor, "CC 74 is already mapped.", three[0], three[1],
                               three[2], theme::TEXT, fresh, escape);
      };
      const std::optional<Point> at =
          spot(st.idle(body), c.where, three, "CC 74 is already mapped.");
      fresh = c.fresh;
      escape = c.escape;
      at ? st.click(*at, body) : void(st.h.frame(body));
      EXPECT_EQ(answer, c.learn) << "confirm_learn";
    }
    // spot() would throw for these two, since labels.at(1) is past the end of a list holding just
    // [ok].
    if (c.where == Spot::Second || c.where == Spot::Between) continue;  // one button only
    {
      Stage st;
      bool answer = false;
      bool fresh = false;
      bool escape = false;
      const auto body = [&](Ui& ui) { answer = notice(ui, kAnchor, lines, "[ok]", fresh, escape); };
      const std::optional<Point> at = spot(st.idle(body), c.where, {"[ok]"}, lines[0]);
      fresh = c.fresh;
      escape = c.escape;
      at ? st.click(*at, body) : void(st.h.frame(body));
      EXPECT_EQ(answer, c.dismissed) << "notice";
    }
    {
      Stage st;
      bool answer = false;
      bool fresh = false;
      bool escape = false;
      const auto body = [&](Ui& ui) { answer = scale_warning(ui, fresh, escape); };
      const std::optional<Point> at =
          spot(st.idle(body), c.where, {"[ok]"}, "This scale would outsize the screen.");
      fresh = c.fresh;
      escape = c.escape;
      at ? st.click(*at, body) : void(st.h.frame(body));
      EXPECT_EQ(answer, c.dismissed) << "scale_warning";
    }
  }
}

// The heights fit one sum: 20 above, 18 for each text line, 12 and 26 for the button row, 20
// below. One line gives 96, two give 114, and the busy note without buttons gives 20 + 18 + 20 =
// 58.
TEST(Popover, SizesPlacesAndColours) {
  Stage st;
  // A confirmation: 96 high, 4 above the anchor from its left edge; the message dimmed, the first
  // button in the caller's colour, the second #eeeeee.
  const std::vector<PaintOp> ops = st.idle([](Ui& ui) {
    confirm(ui, kAnchor, kMessage, "[load]", "[cancel]", kRed, false, false);
  });
  const Rect r = panel(ops).value();
  EXPECT_FLOAT_EQ(r.height(), 96.0f);
  EXPECT_FLOAT_EQ(r.x0, kAnchor.x0);
  EXPECT_FLOAT_EQ(r.y1, kAnchor.y0 - 4);
  float message_w = 0;
  // text_width needs a Ui, so the message is measured in a frame of its own; `ops` above is a copy
  // and outlives it.
  st.h.frame([&](Ui& ui) { message_w = text_width(ui, kMessage, 15); });
  EXPECT_NEAR(r.width(), message_w + 40, 0.01);
  EXPECT_EQ(text(ops, kMessage).value().color, theme::TEXT_DIM);
  EXPECT_EQ(text(ops, kMessage).value().font, mono_font(15));
  EXPECT_EQ(text(ops, "[load]").value().color, kRed);
  EXPECT_EQ(text(ops, "[cancel]").value().color, theme::TEXT);

  struct PlaceCase {
    std::string name;
    Rect anchor;
    std::function<bool(const Rect&)> placed;
  };
  // The first anchor starts at 10, so a panel 96 high and the gap of 4 do not fit above it; the
  // panel starts below instead, at 36 + 4 = 40. The second panel is wider than the 20 points right
  // of 780, so it is moved left until it ends at 800.
  const std::vector<PlaceCase> places = {
      {"near the top: below", {300, 10, 380, 36}, [](const Rect& p) { return p.y0 == 40; }},
      {"near the right edge: right edges meet", {780, 300, 800, 326},
       [](const Rect& p) { return p.x1 == 800; }},
  };
  for (const PlaceCase& c : places) {
    const std::vector<PaintOp> placed = st.idle([&](Ui& ui) {
      confirm(ui, c.anchor, kMessage, "[load]", "[cancel]", kRed, false, false);
    });
    EXPECT_TRUE(c.placed(panel(placed).value())) << c.name;
  }
  // Wider than the area: from its left edge.
  varne::testing::UiHarness narrow(200.0f, 300.0f);
  narrow.frame([](Ui& ui) { install_font(ui.context()); });
  narrow.frame(
      [](Ui& ui) { confirm(ui, {150, 200, 190, 220}, kMessage, "[a]", "[b]", kRed, false, false); });
  // A panel that cannot fit runs past the right edge, so the beginning of the message stays in
  // view.
  EXPECT_FLOAT_EQ(panel(narrow.ops()).value().x0, 0.0f);

  // The notice's lines #eeeeee; the scale warning 114 high and centred; the busy note 58 high,
  // its text's width and the margins wide, dimmed.
  const std::array<std::string_view, 2> lines = {"one", "two"};
  const std::vector<PaintOp> note = st.idle([&](Ui& ui) {
    notice(ui, kAnchor, lines, "[ok]", false, false);
  });
  EXPECT_EQ(text(note, "two").value().color, theme::TEXT);
  EXPECT_FLOAT_EQ(panel(note).value().height(), 114.0f);
  const Rect warning = panel(st.idle([](Ui& ui) { scale_warning(ui, false, false); })).value();
  EXPECT_FLOAT_EQ(warning.height(), 114.0f);
  EXPECT_FLOAT_EQ(middle(warning).x, 400.0f);
  EXPECT_FLOAT_EQ(middle(warning).y, 300.0f);
  const std::vector<PaintOp> busy =
      st.idle([](Ui& ui) { busy_note(ui, kAnchor, "Loading the sample"); });
  float busy_w = 0;
  st.h.frame([&](Ui& ui) { busy_w = text_width(ui, "Loading the sample", 15); });
  EXPECT_FLOAT_EQ(panel(busy).value().height(), 58.0f);
  EXPECT_NEAR(panel(busy).value().width(), busy_w + 40, 0.01);
  EXPECT_FLOAT_EQ(panel(busy).value().y1, kAnchor.y0 - 4);
  EXPECT_EQ(text(busy, "Loading the sample").value().color, theme::TEXT_DIM);
}

TEST(Popover, ButtonsShareTheWidestLabel) {
  struct Case {
    std::string name;
    std::vector<float> lines;
    std::vector<float> labels;
    float button;
    float width;
  };
  // A button is as wide as the widest label but at least 64, with 12 between buttons and 20 at
  // each side of the popover. Labels of 70, 90 and 80 give 3 · 90 + 2 · 12 + 40 = 334, while a
  // line of 600 outgrows its button row of 140 and gives 640.
  const std::vector<Case> cases = {
      {"short labels", {100}, {30, 40}, 64, 2 * 64 + 12 + 40},
      {"one long label", {100}, {200, 30}, 200, 2 * 200 + 12 + 40},
      {"three", {10}, {70, 90, 80}, 90, 3 * 90 + 24 + 40},
      {"a long message", {600}, {30, 40}, 64, 600 + 40},
  };
  for (const Case& c : cases) {
    PopoverSpec spec;
    spec.lines = c.lines;
    spec.labels = c.labels;
    spec.anchor = kAnchor;
    spec.area = {0, 0, 800, 600};
    const PopoverLayout layout = layout_popover(spec);
    EXPECT_FLOAT_EQ(layout.rect.width(), c.width) << c.name;
    for (const Rect& b : layout.buttons) EXPECT_FLOAT_EQ(b.width(), c.button) << c.name;
    // The row is centred on the popover.
    EXPECT_FLOAT_EQ(layout.buttons.front().x0 - layout.rect.x0,
                    layout.rect.x1 - layout.buttons.back().x1)
        << c.name;
  }
  // At 125 % every size grows with the scale.
  PopoverSpec spec;
  spec.lines = {100};
  spec.labels = {30, 40};
  spec.anchor = kAnchor;
  spec.area = {0, 0, 800, 600};
  spec.scale = 1.25f;
  // The height is 96 · 1.25 = 120, and the least button width 64 · 1.25 = 80.
  EXPECT_FLOAT_EQ(layout_popover(spec).rect.height(), 120.0f);
  EXPECT_FLOAT_EQ(layout_popover(spec).button_width, 80.0f);
}

TEST(Popover, AHeldPointerKeepsHighlightAndHandAwayButClicksAnswer) {
  for (const bool held : {false, true}) {
    Stage st;
    std::uint8_t answer = 99;
    const auto body = [&](Ui& ui) {
      // Set inside each frame and before confirm, whose highlight and cursor depend on it.
      set_wav_hold(ui, held);
      answer = confirm(ui, kAnchor, kMessage, "[load]", "[cancel]", kRed, false, false);
    };
    const Point on = middle(text(st.idle(body), "[load]").value().rect);
    // WANT_CURSOR lives outside the Stage, so it is reset before the hover frame, and exchange()
    // below clears it again for the next pass.
    WANT_CURSOR.store(CURSOR_NONE);
    st.h.move(on.x, on.y);
    st.h.frame(body);
    bool highlight = false;
    for (const PaintOp& op : st.h.ops()) {
      highlight |= op.kind == PaintOp::Kind::RectFilled && op.color == theme::fade(kRed, 0x13);
    }
    EXPECT_EQ(highlight, !held) << held;
    EXPECT_EQ(WANT_CURSOR.exchange(CURSOR_NONE), held ? CURSOR_NONE : CURSOR_HAND) << held;
    EXPECT_EQ(st.h.cursor_icon() == varne::CursorIcon::PointingHand, !held) << held;
    st.click(on, body);
    EXPECT_EQ(answer, 0) << held;
  }
}

}  // namespace
}  // namespace dobrix::widgets::popovers_test
