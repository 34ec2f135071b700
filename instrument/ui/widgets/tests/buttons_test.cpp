/*
 * Runs buttons, hover marks, fitted texts and drop refusals inside harness frames and compares
 * what they painted or answered with expected values. Input is queued on the harness before the
 * frame that should see it; tests that click run further frames and gather the answer with `|=`,
 * because it may come in a later one. Expected positions are built from text widths measured in
 * the same frame, so they follow the installed font and the current scale. The fixture installs
 * the editor's fonts beforehand, and tests that need an untouched context make a harness of their
 * own.
 */
#include "instrument/ui/widgets/buttons.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/cursor_icon.h"
#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/ui_window_handler.h"
#include "instrument/ui/files/shorten_middle.h"
#include "instrument/ui/testing/recording_cursor.h"
#include "instrument/ui/theme/fonts.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/cursor.h"
#include "instrument/ui/widgets/drop_refusal.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/icon_choice.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/plain_key.h"
#include "instrument/ui/widgets/pointer_hold.h"

namespace dobrix::widgets {
namespace {

using varne::Color32;
using varne::CursorIcon;
using varne::PaintOp;
using varne::Rect;
using varne::Ui;
using varne::WidgetId;

constexpr Color32 kAccent = Color32::rgb(0x3c, 0xb1, 0xff);

// Keeps paint order. An empty result means nothing of that kind was drawn, which is how tests show
// that a highlight is missing.
std::vector<PaintOp> ops_of(const std::vector<PaintOp>& ops, PaintOp::Kind kind) {
  std::vector<PaintOp> out;
  for (const PaintOp& op : ops) {
    if (op.kind == kind) out.push_back(op);
  }
  return out;
}

// Answers a copy of the first text that matches exactly, or nothing when it was not painted.
std::optional<PaintOp> text_op(const std::vector<PaintOp>& ops, std::string_view text) {
  for (const PaintOp& op : ops) {
    if (op.kind == PaintOp::Kind::Text && op.text == text) return op;
  }
  return std::nullopt;
}

// An editor's context (its fonts installed) after an idle frame, with a recording cursor.
class Buttons : public ::testing::Test {
 protected:
  // The fonts go in during a frame of their own, so a test's first frame already measures and
  // paints with them.
  void SetUp() override {
    h.frame([](Ui& ui) { install_font(ui.context()); });
  }
  // The scale belongs to the theme and not to the harness, so it would carry over into the next
  // test if it were not put back.
  void TearDown() override { theme::set_scale(1.0f); }

  // Declared before the harness, so it is built first and destroyed last.
  testing::RecordingCursor cursor;
  varne::testing::UiHarness h{400.0f, 300.0f};
};

// The label is centred at 150 whatever its width, and the hover fill covers just the label's width
// but the full height of the rectangle. The colour of the fill is the same on and off; only the
// label fades.
TEST_F(Buttons, ToggleFadesItsLabelWhenOffAndSpansItUnderThePointer) {
  const Rect r{100, 100, 200, 130};
  h.move(150, 115);
  for (const bool on : {false, true}) {
    float w = 0.0f;
    h.frame([&](Ui& ui) {
      // Measured inside the frame because the width needs a `Ui`, with the same size as the
      // label's expected font.
      w = text_width(ui, "LP24", 20.0f);
      toggle(ui, WidgetId::of("toggle"), r, "LP24", on, kAccent);
    });
    const std::optional<PaintOp> label = text_op(h.ops(), "LP24");
    ASSERT_TRUE(label) << on;
    EXPECT_EQ(label->color, on ? kAccent : theme::fade(kAccent, 0x99)) << on;
    EXPECT_EQ(label->font, mono_font(20.0f));
    EXPECT_FLOAT_EQ((label->rect.x0 + label->rect.x1) / 2, 150.0f);
    const std::vector<PaintOp> fills = ops_of(h.ops(), PaintOp::Kind::RectFilled);
    ASSERT_EQ(fills.size(), 1u) << on;
    EXPECT_EQ(fills[0].color, theme::fade(kAccent, 0x13));
    EXPECT_FLOAT_EQ(fills[0].rect.x0, 150 - w / 2);
    EXPECT_FLOAT_EQ(fills[0].rect.x1, 150 + w / 2);
    EXPECT_EQ(fills[0].rect.y0, 100);
    EXPECT_EQ(fills[0].rect.y1, 130);
  }
}

// `icon` chooses between `ICONS_OSC` and `ICONS_NONE`, `right` between alignment at the right edge
// and centring.
struct FaceCase {
  std::string name;
  Rect rect;
  bool icon;
  bool right;
};

TEST_F(Buttons, FaceLaysOutLabelIconAndArrowWithinItsRectangle) {
  const std::vector<FaceCase> cases = {
      {"centred with icon", {100, 0, 300, 30}, true, false},
      {"centred without icon", {100, 0, 300, 30}, false, false},
      {"right with icon", {100, 0, 300, 30}, true, true},
      {"right without icon", {100, 0, 300, 30}, false, true},
      {"narrow centred", {100, 0, 120, 30}, true, false},
      {"narrow right", {100, 0, 120, 30}, false, true},
  };
  // The pointer lies inside both the wide and the narrow rectangles, so each case paints a hover
  // mark.
  h.move(110, 15);
  for (const FaceCase& c : cases) {
    float w = 0.0f;
    float a = 0.0f;
    Rect arrow;
    h.frame([&](Ui& ui) {
      w = text_width(ui, "sin", 20.0f);
      a = text_width(ui, "\u25bc", 20.0f);
      arrow = face(ui, c.rect, "sin", c.icon ? ICONS_OSC : ICONS_NONE, 0, c.right, true, kAccent);
    });
    // Label, gap of 4, icon of 24, another gap of 4, then the arrow; without an icon one gap is
    // left.
    const float total = c.icon ? w + 4 + 24 + 4 + a : w + 4 + a;
    // A face too wide for its rectangle starts at the left edge and runs over on the right. In
    // "narrow centred" the icon and gaps alone take 32 points, so centring at 110 would start at
    // 94 or further left, and the clamp gives 100.
    const float x = c.right ? std::max(c.rect.x1 - total, c.rect.x0)
                            : std::max((c.rect.x0 + c.rect.x1) / 2 - total / 2, c.rect.x0);
    const std::optional<PaintOp> label = text_op(h.ops(), "sin");
    ASSERT_TRUE(label) << c.name;
    EXPECT_FLOAT_EQ(label->rect.x0, x) << c.name;
    EXPECT_FLOAT_EQ(arrow.x0, c.icon ? x + w + 32 : x + w + 4) << c.name;
    // A small tolerance, since the sum of several widths may round differently from the way `face`
    // adds them up.
    EXPECT_NEAR(arrow.x1, x + total, 1e-3) << c.name;
    EXPECT_EQ(text_op(h.ops(), "\u25bc")->rect, arrow) << c.name;
    // The icon's strokes stay in its 24 × 12 box after the label.
    const std::vector<PaintOp> strokes = ops_of(h.ops(), PaintOp::Kind::Polyline);
    EXPECT_EQ(strokes.empty(), !c.icon) << c.name;
    for (const PaintOp& s : strokes) {
      // One point of slack on every side lets a stroke reach slightly past the icon's box. The box
      // is centred in the 30 point height: (30 - 12) / 2 = 9, so it runs from 9 to 21.
      EXPECT_GE(s.rect.x0, x + w + 4 - 1) << c.name;
      EXPECT_LE(s.rect.x1, x + w + 28 + 1) << c.name;
      EXPECT_GE(s.rect.y0, 9 - 1) << c.name;
      EXPECT_LE(s.rect.y1, 21 + 1) << c.name;
    }
    // Centred faces mark the span they cover, right-aligned ones the whole rectangle.
    const std::vector<PaintOp> fills = ops_of(h.ops(), PaintOp::Kind::RectFilled);
    ASSERT_EQ(fills.size(), 1u) << c.name;
    // The mark is cut at the right edge when the face itself runs over, so a hover never paints
    // outside the rectangle.
    const Rect mark = c.right ? c.rect
                              : Rect{x, c.rect.y0, std::min(x + total, c.rect.x1), c.rect.y1};
    EXPECT_EQ(fills[0].rect, mark) << c.name;
  }
}

// The room is made half a point wider than the 21 character form, so rounding cannot reject that
// form, while the 22 character form must still be too wide. Together the two checks pin the result
// to the longest fitting form.
TEST_F(Buttons, FitMiddleKeepsTheLongestFormThatFits) {
  const std::string path = "/home/someone/Samples/Drums/Kicks/kick-long-and-round-07.wav";
  h.frame([&](Ui& ui) {
    EXPECT_EQ(fit_middle(ui, "/a/kick.wav", 1000.0f), "/a/kick.wav");
    const float room = text_width(ui, files::shorten_middle(path, 21), 15.0f) + 0.5f;
    const std::string fitted = fit_middle(ui, path, room);
    EXPECT_EQ(fitted, files::shorten_middle(path, 21));
    EXPECT_LE(text_width(ui, fitted, 15.0f), room);
    EXPECT_GT(text_width(ui, files::shorten_middle(path, 22), 15.0f), room);
    // Not even "..." and the last character fit.
    EXPECT_EQ(fit_middle(ui, path, text_width(ui, ".../", 15.0f) - 0.5f), "...");
    // "..." is the shortest answer there is: it comes back even when it is itself wider than the
    // room.
    EXPECT_EQ(fit_middle(ui, "abc", 1.0f), "...");
  });
}

TEST_F(Buttons, PlainKeyIgnoresShiftOnly) {
  struct KeyCase {
    std::string name;
    varne::Modifiers modifiers;
    bool plain;
  };
  // Ctrl is given together with `command`, the way a platform whose command key is Ctrl reports
  // it.
  const std::vector<KeyCase> cases = {
      {"alone", {}, true},
      {"shift", {.shift = true}, true},
      {"ctrl", {.ctrl = true, .command = true}, false},
      {"alt", {.alt = true}, false},
  };
  for (const KeyCase& c : cases) {
    h.modifiers = c.modifiers;
    h.key(varne::UiKey::M);
    bool plain = false;
    // Starts true, so the check below fails if the frame did not reach the call.
    bool other = true;
    h.frame([&](Ui& ui) {
      plain = plain_key(ui, varne::UiKey::M);
      other = plain_key(ui, varne::UiKey::N);
    });
    // Without this frame the release would be left over for the next case, whose modifiers differ.
    h.frame([](Ui&) {});  // the release
    EXPECT_EQ(plain, c.plain) << c.name;
    EXPECT_FALSE(other) << c.name;
  }
}

// Both frames run the same calls. The first paints a plate and a span; the second, with a file
// hovering over the window, paints neither, yet each of the two ends by showing the hand.
TEST_F(Buttons, HoveringFilesStopHighlightsButNotCursors) {
  const Rect r{10, 10, 100, 40};
  const auto marks = [&](Ui& ui) {
    hover_plate(ui, r, kAccent);
    hover_span(ui, r, kAccent, 20, 30);
    hand_hover(ui, r);
    finish_cursor();
  };
  h.move(50, 20);
  h.frame(marks);
  EXPECT_EQ(ops_of(h.ops(), PaintOp::Kind::RectFilled).size(), 2u);
  h.hover_files({{std::filesystem::path("/tmp/kick.wav"), "audio/wav"}});
  h.frame(marks);
  EXPECT_TRUE(ops_of(h.ops(), PaintOp::Kind::RectFilled).empty());
  EXPECT_EQ(cursor.take(), (std::vector{CursorIcon::PointingHand, CursorIcon::PointingHand}));
}

// The hold is set before the hover calls of the same frame. It silences the plate and the native
// cursor, but `click` has to go on answering.
TEST_F(Buttons, HeldPointerStopsHoverEffectsWhileClicksStillAnswer) {
  const Rect r{10, 10, 100, 40};
  bool clicked = false;
  const auto button = [&](Ui& ui) {
    set_wav_hold(ui, true);
    hover_plate(ui, r, kAccent);
    grab_hover(ui, r);
    text_hover(ui, r);
    clicked |= click(ui, WidgetId::of("held"), r);
    finish_cursor();
  };
  h.move(50, 20);
  h.frame(button);
  h.click(50, 20);
  h.frame(button);
  h.frame(button);
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(ops_of(h.ops(), PaintOp::Kind::RectFilled).empty());
  EXPECT_TRUE(cursor.take().empty());
  // This frame does not set the hold first, so it shows that the hold lasts across frames until it
  // is cleared, and that clearing works at once.
  h.frame([](Ui& ui) {
    EXPECT_TRUE(wav_held(ui));
    set_wav_hold(ui, false);
    EXPECT_FALSE(wav_held(ui));
  });
}

// `hold_pointer` runs after `click` in the frame, so a catch can stop a click only through what an
// earlier frame left behind. That is why a frame runs before the press is queued.
TEST_F(Buttons, ClickAnswersUnlessThePointerIsCaught) {
  const Rect r{10, 10, 100, 40};
  for (const bool caught : {false, true}) {
    // A new harness per case, so the catch of one case cannot reach the other.
    varne::testing::UiHarness fresh;
    bool clicked = false;
    const auto frame = [&](Ui& ui) {
      clicked |= click(ui, WidgetId::of("under"), r);
      if (caught) hold_pointer(ui);
    };
    fresh.move(50, 20);
    fresh.frame(frame);
    fresh.click(50, 20);
    fresh.frame(frame);
    fresh.frame(frame);
    EXPECT_EQ(clicked, !caught);
    EXPECT_EQ(fresh.cursor_icon(), caught ? CursorIcon::Default : CursorIcon::PointingHand);
  }
}

// The refusal is kept in the context after the frame ends and applies to the one path given;
// setting no path lifts it.
TEST_F(Buttons, DropRefusalIsSetAndLifted) {
  const std::filesystem::path path = "/tmp/bad.wav";
  h.frame([&](Ui& ui) { set_drop_refusal(ui, path); });
  EXPECT_TRUE(varne::UiWindowHandler::path_refused(h.context(), path));
  EXPECT_FALSE(varne::UiWindowHandler::path_refused(h.context(), "/tmp/good.wav"));
  h.frame([&](Ui& ui) { set_drop_refusal(ui, std::nullopt); });
  EXPECT_FALSE(varne::UiWindowHandler::path_refused(h.context(), path));
}

TEST_F(Buttons, BoldTextsUseTheBoldFamilyWhenTheFontsHaveIt) {
  h.frame([](Ui& ui) {
    label_bold(ui, {0, 0, 100, 20}, "dobrix", kAccent, 18.0f);
    EXPECT_GT(text_width_bold(ui, "dobrix", 18.0f), 0.0f);
  });
  EXPECT_EQ(text_op(h.ops(), "dobrix")->font,
            (varne::FontId{18.0f, varne::FontFamily::named("KodeMonoBold")}));
  // Nothing installs fonts here, so bold text must fall back to the normal family, in painting and
  // in measuring alike.
  varne::testing::UiHarness plain;
  plain.frame([](Ui& ui) {
    label_bold(ui, {0, 0, 100, 20}, "dobrix", kAccent, 18.0f);
    EXPECT_EQ(text_width_bold(ui, "dobrix", 18.0f), text_width(ui, "dobrix", 18.0f));
  });
  EXPECT_EQ(text_op(plain.ops(), "dobrix")->font, mono_font(18.0f));
}

// The rule stands at half the height of the rectangle, y = 110, and stays one point thick at both
// scales. Without a title it starts at 20 + 10 = 30 at full scale and at 25 at half scale, and no
// empty text is painted.
TEST_F(Buttons, GroupTitleRuleStartsTenScaledPointsAfterTheText) {
  for (const float scale : {1.0f, 0.5f}) {
    theme::set_scale(scale);
    for (const std::string_view title : {"FILTER", ""}) {
      float w = 0.0f;
      h.frame([&](Ui& ui) {
        w = title.empty() ? 0.0f : text_width(ui, title, 15.0f);
        group_title(ui, {20, 100, 300, 120}, title, kAccent);
      });
      const std::vector<PaintOp> lines = ops_of(h.ops(), PaintOp::Kind::Line);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].points, (std::vector<varne::Point>{{20 + w + 10 * scale, 110}, {300, 110}}))
          << scale << " '" << title << "'";
      EXPECT_EQ(lines[0].width, 1.0f);
      EXPECT_EQ(text_op(h.ops(), title).has_value(), !title.empty());
    }
  }
}

}  // namespace
}  // namespace dobrix::widgets
