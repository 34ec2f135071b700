/*
 * Checks the store prompt, the dialog of missing wavs and the drag card against the ops they
 * paint, and the first two also against the answers they give. Fixed sizes are worked out in the
 * tests, while text widths are measured with text_width and the fitting functions, so no font
 * width is written down. Clicks aim at rects found by their text in an idle frame. The fixture's
 * `width` runs a frame of its own and replaces the harness's ops, so ops must be copied before it
 * is called.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/ui_key.h"
#include "framework/utils/unicode_text.h"
#include "instrument/ui/theme/fonts.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/drag_card.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/missing_wavs.h"
#include "instrument/ui/widgets/store_wav_prompt.h"

namespace dobrix::widgets::sample_dialogs_test {
namespace {

using varne::Color32;
using varne::PaintOp;
using varne::Point;
using varne::Rect;
using varne::Ui;

constexpr Color32 kGreen = Color32::rgb(0x3c, 0xff, 0x6d);
constexpr Color32 kBlue = Color32::rgb(0x3c, 0xb1, 0xff);
const std::string kMessage = "Kick has to be saved somewhere before it can be recalled.";

std::optional<Rect> panel_of(const std::vector<PaintOp>& ops) {
  for (const PaintOp& op : ops) {
    if (op.kind == PaintOp::Kind::RectFilled && op.color == theme::PANEL) return op.rect;
  }
  return std::nullopt;
}

// The texts among the ops, in drawing order.
std::vector<PaintOp> texts_of(const std::vector<PaintOp>& ops) {
  std::vector<PaintOp> out;
  for (const PaintOp& op : ops) {
    if (op.kind == PaintOp::Kind::Text) out.push_back(op);
  }
  return out;
}

// The `nth` text op reading `t`.
std::optional<PaintOp> nth_text(const std::vector<PaintOp>& ops, std::string_view t,
                                std::size_t nth = 0) {
  for (const PaintOp& op : texts_of(ops)) {
    // && evaluates nth-- only for a matching text, so nth counts matches and not ops: with 1, the
    // first match tests 1 == 0 and leaves 0, and the second match is returned.
    if (op.text == t && nth-- == 0) return op;
  }
  return std::nullopt;
}

Point centre(const Rect& r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }

// An editor's context (its fonts installed) after an idle frame, 400 × 300.
class SampleDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    h.frame([](Ui& ui) { install_font(ui.context()); });
  }
  // Runs a whole frame to get a Ui, and measures at 15 points; h.ops() belongs to this frame
  // afterwards.
  float width(std::string_view t) {
    float w = 0;
    h.frame([&](Ui& ui) { w = text_width(ui, t, 15); });
    return w;
  }
  void click(Point at, const std::function<void(Ui&)>& body) {
    h.click(at.x, at.y);
    h.frame(body);
    h.frame(body);
  }

  varne::testing::UiHarness h{400.0f, 300.0f};
};

// The message is cut in the middle to the content width, but that width does not fall below the
// button row: the buttons stay whole even when the area is too small for them.
TEST_F(SampleDialogs, StorePromptCutsItsMessageAndKeepsItsButtons) {
  const std::string long_message =
      "/home/someone/Samples/Drums/Kicks/a-very-long-sample-name-from-a-pack.wav has to be "
      "saved somewhere before it can be recalled.";
  struct Case {
    std::string name;
    float area;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"fits", 800, kMessage},
      {"wider than the area", 400, long_message},
      {"buttons wider than the area", 200, long_message},
  };
  for (const Case& c : cases) {
    varne::testing::UiHarness u(c.area, 300.0f);
    u.frame([](Ui& ui) { install_font(ui.context()); });
    std::string fitted;
    float row = 0;
    u.frame([&](Ui& ui) {
      row = 12 + 2 * std::max({64.0f, text_width(ui, "[save file]", 15),
                               text_width(ui, "[cancel loading]", 15)});
      // The content is as wide as the message or the row, whichever is more, and at most the area
      // less 20 on each side, yet at least the row. In an area of 200 the limit is 160; a wider
      // row takes over, and the message gets the row's width.
      const float content =
          std::min(std::max(text_width(ui, c.message, 15), row), std::max(c.area - 40, row));
      fitted = fit_middle(ui, c.message, content);
      store_wav_prompt(ui, c.message, kGreen, false, false);
    });
    const Rect panel = panel_of(u.ops()).value();
    EXPECT_TRUE(nth_text(u.ops(), fitted)) << c.name;
    EXPECT_EQ(fitted == c.message, c.name == "fits") << c.name;
    EXPECT_EQ(nth_text(u.ops(), fitted).value().color, theme::TEXT_DIM) << c.name;
    EXPECT_EQ(nth_text(u.ops(), "[save file]").value().color, kGreen) << c.name;
    EXPECT_EQ(nth_text(u.ops(), "[cancel loading]").value().color, theme::TEXT) << c.name;
    EXPECT_FLOAT_EQ(panel.height(), 96.0f) << c.name;
    EXPECT_GE(panel.width(), row + 40) << c.name;
    // Centred, then pushed inside: its right edge wins.
    if (c.area >= row + 40) {
      EXPECT_FLOAT_EQ(centre(panel).x, c.area / 2) << c.name;
    } else {
      // The panel is wider than the area here, so with its right edge on the area's its left edge
      // lies below 0 and the overflow is on the left.
      EXPECT_FLOAT_EQ(panel.x1, c.area) << c.name;
    }
  }
}

// Here 0 is save, 1 is cancel and 2 is no answer. Unlike confirm, a click outside does not cancel;
// that takes the cancel button or Escape. Escape answers even when the prompt is fresh, while a
// button click does not.
TEST_F(SampleDialogs, StorePromptAnswers) {
  const std::string message = "Kick 1 has to be saved first.";  // fits the area whole
  struct Case {
    std::string name;
    bool fresh;
    bool escape;
    std::optional<std::string_view> on;  // a label, or outside when none
    std::uint8_t answer;
  };
  const std::vector<Case> cases = {
      {"save", false, false, "[save file]", 0},
      {"cancel", false, false, "[cancel loading]", 1},
      {"message", false, false, message, 2},
      {"outside", false, false, std::nullopt, 2},
      {"escape", false, true, std::nullopt, 1},
      {"fresh", true, false, "[save file]", 2},
      {"fresh and escape", true, true, "[save file]", 1},
  };
  for (const Case& c : cases) {
    std::uint8_t answer = 99;
    bool fresh = false;
    bool escape = false;
    const auto body = [&](Ui& ui) {
      answer = store_wav_prompt(ui, message, kGreen, fresh, escape);
    };
    h.frame(body);
    const Point at = c.on ? centre(nth_text(h.ops(), *c.on).value().rect) : Point{5, 5};
    fresh = c.fresh;
    escape = c.escape;
    click(at, body);
    EXPECT_EQ(answer, c.answer) << c.name;
    EXPECT_TRUE(panel_of(h.ops())) << c.name;
  }
}

// An answer is an action and a row index: action 0 locates and 1 skips, so {1, 1} skips the second
// row. The default {} stands for no answer, and neither Escape nor a click outside gives anything
// else.
TEST_F(SampleDialogs, MissingDialogAnswersOnlyWithItsButtons) {
  const std::vector<MissingLine> rows = {
      {"Kick", kGreen, "OSC 1", theme::OSC_COLORS[0], "/s/kick.wav"},
      {"Snare", kBlue, "OSC 3", theme::OSC_COLORS[2], "/s/snare.wav"},
  };
  struct Case {
    std::string name;
    bool fresh;
    std::string_view label;
    std::size_t nth;
    bool escape_key;
    MissingAnswer answer;
  };
  // Both rows have the same button labels, so nth picks the row: the second [skip] painted belongs
  // to row index 1.
  const std::vector<Case> cases = {
      {"skip of row 2", false, "[skip]", 1, false, {1, 1}},
      {"locate of row 1", false, "[locate]", 0, false, {0, 0}},
      {"locate of row 2", false, "[locate]", 1, false, {0, 1}},
      {"skip of row 1", false, "[skip]", 0, false, {1, 0}},
      {"title", false, "wav files are missing", 0, false, {}},
      {"a row's text", false, "/s/kick.wav", 0, false, {}},
      {"outside", false, "", 0, false, {}},
      {"escape", false, "", 0, true, {}},
      {"fresh", true, "[skip]", 1, false, {}},
  };
  for (const Case& c : cases) {
    MissingAnswer answer{7, 7};
    bool fresh = false;
    const auto body = [&](Ui& ui) { answer = missing_wavs(ui, rows, fresh); };
    h.frame(body);
    const Point at = c.label.empty() ? Point{3, 3} : centre(nth_text(h.ops(), c.label, c.nth).value().rect);
    fresh = c.fresh;
    // This dialog takes no escape flag, so Escape is sent as a key press to show that it is
    // ignored.
    if (c.escape_key) h.key(varne::UiKey::Escape);
    click(at, body);
    EXPECT_EQ(answer, c.answer) << c.name;
    EXPECT_TRUE(panel_of(h.ops())) << c.name;
  }
}

TEST_F(SampleDialogs, MissingDialogRowsInTheirColoursWithPathsCutInTheMiddle) {
  const std::string long_path = "/home/someone/Samples/Drums/Kicks/kick-long-and-round-07.wav";
  const std::vector<MissingLine> rows = {
      {"Kick", kGreen, "OSC 1", theme::OSC_COLORS[0], long_path},
      {"A rather long sound label that fills", kBlue, "OSC 2", theme::OSC_COLORS[1], "/x.wav"},
  };
  std::vector<PaintOp> ops;
  float room = 0;
  float text_area = 0;
  std::string first_path;
  std::string second_path;
  h.frame([&](Ui& ui) {
    const float block = 12 + std::max(64.0f, text_width(ui, "[locate]", 15)) +
                        std::max(64.0f, text_width(ui, "[skip]", 15));
    // The panel fills the area of 400: margins of 20 on each side leave 360, less the two buttons
    // with their gap of 12 and another 12 between text and buttons.
    text_area = 360 - 12 - block;
    room = text_area - text_width(ui, "Kick, OSC 1: ", 15);
    first_path = fit_middle(ui, long_path, room);
    const float second_room = text_area - text_width(ui, rows[1].sound + ", OSC 2: ", 15);
    // The long sound label may use up the text area and make the room negative, so it is held at 0
    // before fitting.
    second_path = fit_middle(ui, "/x.wav", std::max(second_room, 0.0f));
    missing_wavs(ui, rows, false);
  });
  ops = h.ops();
  EXPECT_FLOAT_EQ(panel_of(ops).value().width(), 400.0f);
  EXPECT_FLOAT_EQ(panel_of(ops).value().height(), 20 + 18 + 12 + 2 * 26 + 20);
  EXPECT_NE(first_path, long_path);
  const std::vector<std::pair<std::string, Color32>> first_row = {
      {"Kick", kGreen}, {", ", theme::TEXT}, {"OSC 1", theme::OSC_COLORS[0]},
      {": ", theme::TEXT}, {first_path, theme::TEXT}};
  // Each part must start where the one before it ends, beginning at the left margin of 20, so the
  // coloured parts read as one line. nth_text takes the first match, so the separators found are
  // those of the first row.
  float x = 20;
  for (const auto& [t, color] : first_row) {
    const std::optional<PaintOp> op = nth_text(ops, t);
    ASSERT_TRUE(op) << t;
    EXPECT_EQ(op->color, color) << t;
    EXPECT_FLOAT_EQ(op->rect.x0, x) << t;
    x = op->rect.x1;
  }
  EXPECT_LE(x, 20 + text_area + 0.01f);  // the path ends before the buttons
  EXPECT_TRUE(nth_text(ops, second_path)) << second_path;
}

TEST_F(SampleDialogs, DragCardNamesAndPlacement) {
  const std::string long_name(200, 'k');
  const std::optional<ColoredText> length = ColoredText{"Length: 5.1 s", theme::METER_OVER};
  const std::vector<std::string> lines = {"Load the file into OSC 2"};
  const std::optional<ColoredText> badge = ColoredText{"OSC 2", theme::OSC_COLORS[1]};
  const float spaces = width("  ");
  const float length_w = width("Length: 5.1 s");
  struct Case {
    std::string name;
    std::string file;
    bool with_length;
    float room;
  };
  // The first line has room for 420 points. A length takes its own width and that of two spaces
  // from the name's share, so the same 200 characters are cut shorter in the last case.
  const std::vector<Case> cases = {
      {"short", "kick.wav", true, 420 - spaces - length_w},
      {"200 characters", long_name, false, 420},
      {"200 characters with a length", long_name, true, 420 - spaces - length_w},
  };
  for (const Case& c : cases) {
    h.frame([&](Ui& ui) {
      drag_card(ui, c.file, c.with_length ? length : std::nullopt, lines, badge, {200, 100});
    });
    const std::vector<PaintOp> texts = texts_of(h.ops());  // before `width` runs frames
    ASSERT_GE(texts.size(), c.with_length ? 3u : 2u) << c.name;
    const PaintOp& first = texts.front();
    const std::string shown = c.with_length ? first.text.substr(0, first.text.size() - 2) : first.text;
    if (c.file.size() < 20) {
      EXPECT_EQ(shown, c.file) << c.name;
    } else {
      EXPECT_TRUE(shown.ends_with("\u2026")) << c.name;
      EXPECT_LE(width(shown), c.room) << c.name;
      // One more character would not fit.
      EXPECT_GT(width(c.file.substr(0, shown.size() - 3 + 1) + "\u2026"), c.room) << c.name;
    }
    if (c.with_length) {
      EXPECT_EQ(first.text.substr(first.text.size() - 2), "  ") << c.name;
      EXPECT_EQ(first.color, theme::TEXT) << c.name;
      EXPECT_EQ(texts[1].text, "Length: 5.1 s") << c.name;
      EXPECT_EQ(texts[1].color, theme::METER_OVER) << c.name;
    }
  }

  // Whole characters only; a single character too wide becomes "…".
  h.frame([&](Ui& ui) {
    const std::string accents = "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9";
    // Each é is two bytes, so a cut counted in bytes could end inside one; room for three and the
    // ellipsis must give exactly three.
    const std::string cut = fit_end(ui, accents, text_width(ui, "\u00e9\u00e9\u00e9\u2026", 15));
    EXPECT_EQ(cut, "\u00e9\u00e9\u00e9\u2026");
    EXPECT_TRUE(varne::is_valid_utf8(fit_end(ui, accents, 20)));
    EXPECT_EQ(fit_end(ui, "\u65e5", 5), "\u2026");
    EXPECT_EQ(fit_end(ui, "kick.wav", 1000), "kick.wav");
  });

  struct PlaceCase {
    std::string name;
    Point pointer;
    std::function<bool(const Rect&)> placed;
  };
  // The card keeps 8 points from the pointer: 100 + 8 = 108 below it, and 290 - 8 = 282 above it,
  // because a card 76 high starting at 298 would pass the area's bottom at 300. Sideways it is
  // centred on the pointer and then moved inside 0 to 400.
  const std::vector<PlaceCase> places = {
      {"below the pointer", {200, 100}, [](const Rect& r) { return r.y0 == 108; }},
      {"near the bottom: above", {200, 290}, [](const Rect& r) { return r.y1 == 282; }},
      {"near the right edge: inside", {398, 100}, [](const Rect& r) { return r.x1 == 400; }},
      {"near the left edge: inside", {2, 100}, [](const Rect& r) { return r.x0 == 0; }},
      {"centred on the pointer", {200, 100},
       [](const Rect& r) { return (r.x0 + r.x1) / 2 == 200; }},
  };
  for (const PlaceCase& c : places) {
    h.frame([&](Ui& ui) { drag_card(ui, "kick.wav", std::nullopt, lines, std::nullopt, c.pointer); });
    const Rect card = panel_of(h.ops()).value();
    EXPECT_TRUE(c.placed(card)) << c.name;
    // The name's line and one more, 18 each, with 20 of margin above and below.
    EXPECT_FLOAT_EQ(card.height(), 18 * 2 + 40) << c.name;
  }
}

// The highlight applies only when the last line ends with its text. That line is then painted as
// two ops, the beginning in the normal colour and the end in the highlight's; otherwise each line
// stays one op.
TEST_F(SampleDialogs, DragCardHighlightsOnlyTheEndOfItsLastLine) {
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    std::optional<ColoredText> highlight;
    std::vector<std::pair<std::string, Color32>> texts;  // after the name
  };
  const Color32 osc = theme::OSC_COLORS[1];
  const std::vector<Case> cases = {
      {"ends with it",
       {"Load the file into OSC 2"},
       ColoredText{"OSC 2", osc},
       {{"Load the file into ", theme::TEXT}, {"OSC 2", osc}}},
      {"ends otherwise",
       {"Load the file into OSC 2"},
       ColoredText{"OSC 3", osc},
       {{"Load the file into OSC 2", theme::TEXT}}},
      {"not the last line",
       {"into OSC 2", "Drop the file into one of the oscillators"},
       ColoredText{"OSC 2", osc},
       {{"into OSC 2", theme::TEXT}, {"Drop the file into one of the oscillators", theme::TEXT}}},
      {"no highlight",
       {"Load the file into OSC 2"},
       std::nullopt,
       {{"Load the file into OSC 2", theme::TEXT}}},
  };
  for (const Case& c : cases) {
    h.frame([&](Ui& ui) {
      drag_card(ui, "kick.wav", std::nullopt, c.lines, c.highlight, {200, 100});
    });
    const std::vector<PaintOp> texts = texts_of(h.ops());
    ASSERT_EQ(texts.size(), 1 + c.texts.size()) << c.name;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(texts[i + 1].text, c.texts[i].first) << c.name;
      EXPECT_EQ(texts[i + 1].color, c.texts[i].second) << c.name;
    }
    // Two texts from a single line mean that the line was split; the case with two whole lines
    // also has two texts and is left out.
    if (c.texts.size() == 2 && c.lines.size() == 1) {
      // Centred together: the card's middle between the two parts' outer edges.
      EXPECT_FLOAT_EQ(texts[1].rect.x1, texts[2].rect.x0) << c.name;
      EXPECT_NEAR((texts[1].rect.x0 + texts[2].rect.x1) / 2, 200, 0.01) << c.name;
    }
  }
}

}  // namespace
}  // namespace dobrix::widgets::sample_dialogs_test
