// The wires through whole editor frames: drags from the jacks, the key M and the amount card.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/cursor_icon.h"
#include "framework/ui/paint_op.h"
#include "framework/ui/pass_input.h"
#include "framework/ui/ui_key.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"
#include "instrument/ui/show.h"
#include "instrument/ui/testing/frame_harness.h"
#include "instrument/ui/testing/recording_cursor.h"
#include "instrument/ui/testing/recording_host.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/wires/wire_amount_card.h"
#include "instrument/ui/wires/wire_geometry.h"
#include "instrument/ui/wires/wire_ink.h"
#include "instrument/ui/wires/wire_rules.h"

namespace dobrix::wires {
namespace {

using testing::FrameHarness;
using testing::HostCall;
using varne::Point;
using varne::UiKey;

// Design points of the page at scale 1.
constexpr Point kLfo1Plate{1265, 367};  // LFO 1's preview
constexpr Point kLfo2Plate{1265, 403};  // LFO 2's preview
constexpr Point kPitch1Dock{246, 145};  // oscillator 1's pitch
constexpr Point kPitch2Dock{246, 181};  // oscillator 2's pitch
constexpr Point kRow2Amount{486, 883};  // the matrix amount field of visible row 2
constexpr Point kNowhere{700, 40};      // no dock, no jack
constexpr Point kCardField{246, 189};   // the card's field under oscillator 1's pitch

const ModSource kWireLfo1 = ModSource::of(ModSourceKind::Lfo, 0);
const ModDest kWirePitch1 = ModDest::of(ModDestKind::OscPitch, 0);

class WireFrame : public testing::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    restart();
  }
  // A new editor over the test kit, one idle frame in.
  void restart() {
    frame.emplace(1.0f, show);
    // Pad 0 starts without modulation, so new wires take its first rows.
    pad0().mods.fill(ModSlot{});
    for (ParamKey key : ParamKey::all()) host().set_value(key, read_plain(frame->patch, key));
    frame->frame();
  }
  void TearDown() override {
    frame.reset();
    TempHome::TearDown();
  }

  testing::RecordingHost& host() { return *frame->recording(); }
  View& view() { return frame->view; }
  Sound& pad0() { return frame->patch.sounds[0]; }
  // The host knows a slot's amount as the kit does, as after a pull.
  void hold_amount(std::size_t row) {
    host().set_value(ParamKey::mod_amount(0, static_cast<std::uint8_t>(row)),
                     pad0().mods[row].amount);
  }

  // Press, two moves and a release; the frame of the release answers.
  bool drag(Point from, Point to) {
    frame->press(from.x, from.y);
    frame->frame();
    frame->move((from.x + to.x) / 2, (from.y + to.y) / 2);
    frame->frame();
    frame->move(to.x, to.y);
    frame->frame();
    frame->release(to.x, to.y);
    return frame->frame();
  }
  void click(Point at) {
    frame->move(at.x, at.y);
    frame->frame();
    frame->click(at.x, at.y);
    frame->frames(2);
  }
  // Double-click the card's field, replace its text and, with `enter`, commit.
  void type_amount(const std::string& text, bool enter) {
    frame->move(kCardField.x, kCardField.y);
    frame->frame();
    frame->ui().double_click(kCardField.x, kCardField.y);
    // Four passes for the clicks, two for the entry to take the keyboard.
    frame->frames(6);
    frame->text(text);
    frame->frame();
    if (enter) {
      frame->key(UiKey::Enter);
      frame->frames(2);
    }
  }
  std::vector<HostCall> amount_sends(std::size_t row) {
    std::vector<HostCall> out;
    for (const HostCall& c : host().calls_of("set_plain")) {
      if (c.key == ParamKey::mod_amount(0, static_cast<std::uint8_t>(row))) out.push_back(c);
    }
    return out;
  }
  // Row 0 holds an existing LFO 1 → oscillator 1 pitch wire and its card is open.
  void open_card_on_row0(std::int32_t amount) {
    pad0().mods[0] = ModSlot{kWireLfo1, 1, kWirePitch1, amount, 1};
    hold_amount(0);
    view().wire_card =
        WireCard{0, 0, {246, 158}, kWireLfo1, kWirePitch1, false, WireCard::State::OpenExisting};
    frame->frame();
  }

  std::optional<FrameHarness> frame;
};

class WireDrag : public WireFrame {};
class WireKeys : public WireFrame {};
class WireCard : public WireFrame {};

TEST_F(WireDrag, DropFillsTheFirstFreeRowAndOpensTheCard) {
  EXPECT_TRUE(drag(kLfo1Plate, kPitch1Dock));
  EXPECT_EQ(pad0().mods[0], (ModSlot{kWireLfo1, 1, kWirePitch1, 0, 24}));
  EXPECT_EQ(amount_sends(0),
            (std::vector<HostCall>{{"set_plain", ParamKey::mod_amount(0, 0), {0.0}}}));
  const dobrix::WireCard& card = view().wire_card;
  EXPECT_EQ(card.state, dobrix::WireCard::State::OpenNew);
  EXPECT_EQ(card.row, 0u);
  EXPECT_EQ(card.anchor, (Point{246, 158}));
  EXPECT_FALSE(view().wire_drag.active());

  // The next drag closes the card and draws the next colour.
  drag(kLfo2Plate, kPitch2Dock);
  EXPECT_EQ(pad0().mods[1].wire, 11);
  EXPECT_EQ(view().wire_card.row, 1u);
}

TEST_F(WireDrag, FullRowsAndMissedDocks) {
  const ModSlot velocity{ModSource::of(ModSourceKind::Velocity), 1, kWirePitch1, 0, 0};
  {
    // All 32 rows used: the open hand still shows, but nothing can be drawn.
    testing::RecordingCursor cursor;
    pad0().mods.fill(velocity);
    const auto before = pad0().mods;
    frame->move(kLfo1Plate.x, kLfo1Plate.y);
    frame->frame();
    const std::vector<varne::CursorIcon> shown = cursor.take();
    EXPECT_NE(std::find(shown.begin(), shown.end(), varne::CursorIcon::Grab), shown.end());
    EXPECT_FALSE(drag(kLfo1Plate, kPitch1Dock));
    EXPECT_EQ(pad0().mods, before);
    EXPECT_FALSE(view().wire_drag.active());
  }

  // Rows 0-8 taken: the wire lands in row 9 and the matrix scrolls to show it last.
  for (std::size_t r = 0; r < kModSlots; ++r) pad0().mods[r] = r < 9 ? velocity : ModSlot{};
  frame->frame();  // the jacks take presses from the frame after they appear
  drag(kLfo1Plate, kPitch1Dock);
  EXPECT_EQ(pad0().mods[9].source, kWireLfo1);
  EXPECT_EQ(view().mod_scroll, 6);

  // Onto a matrix amount the matrix stays.
  frame->key(UiKey::Escape);
  frame->frames(2);
  view().mod_scroll = 0;
  drag(kLfo1Plate, kRow2Amount);
  EXPECT_TRUE(pad0().mods[9].dest.eq(ModDest::of(ModDestKind::ModAmount, 2)));
  EXPECT_EQ(view().mod_scroll, 0);

  // Let go over nothing: nothing happens and the drag is over.
  frame->key(UiKey::Escape);
  frame->frames(2);
  const auto before = pad0().mods;
  EXPECT_FALSE(drag(kLfo1Plate, kNowhere));
  EXPECT_EQ(pad0().mods, before);
  EXPECT_FALSE(view().wire_drag.active());
  EXPECT_FALSE(view().wire_card.open());
}

TEST_F(WireKeys, MShowsAndHidesTheWires) {
  struct Case {
    std::string name;
    varne::Modifiers held;
    bool typing;
    bool flips;
  };
  const std::vector<Case> cases = {
      {"M", {}, false, true},
      {"Shift-M", {.shift = true}, false, true},
      {"Ctrl-M", {.ctrl = true, .command = true}, false, false},
      {"Alt-M", {.alt = true}, false, false},
      {"M while a field is typed", {}, true, false},
  };
  for (const Case& c : cases) {
    view().typing.reset();
    if (c.typing) view().typing = varne::WidgetId::of("semi", {0});
    frame->hold(c.held);
    frame->frame();
    const bool before = view().wires_shown;
    frame->key(UiKey::M);
    frame->frames(2);
    EXPECT_EQ(view().wires_shown, before != c.flips) << c.name;
    frame->hold({});
  }
}

TEST_F(WireCard, EscapeRemovesANewWireAtZero) {
  drag(kLfo1Plate, kPitch1Dock);
  frame->key(UiKey::Escape);
  frame->frames(2);
  EXPECT_EQ(pad0().mods[0], ModSlot{});
  EXPECT_FALSE(view().wire_card.open());
  const HostCall zero{"set_plain", ParamKey::mod_amount(0, 0), {0.0}};
  EXPECT_EQ(amount_sends(0), (std::vector<HostCall>{zero, zero}));
}

TEST_F(WireCard, EscapeWhileTypingOnlyEndsTheTyping) {
  drag(kLfo1Plate, kPitch1Dock);
  type_amount("20", false);
  frame->key(UiKey::Escape);
  frame->frames(2);
  EXPECT_FALSE(view().typing);
  EXPECT_TRUE(view().wire_card.open());
  EXPECT_EQ(pad0().mods[0].source, kWireLfo1);
}

TEST_F(WireCard, ItsCableIsDrawnLastInFullColour) {
  const ModDest pitch2 = ModDest::of(ModDestKind::OscPitch, 1);
  pad0().mods[0] = ModSlot{kWireLfo1, 1, pitch2, 0, 3};
  pad0().mods[1] = ModSlot{kWireLfo1, 1, kWirePitch1, 0, 5};
  view().wire_card = dobrix::WireCard{
      0, 1, {246, 158}, kWireLfo1, kWirePitch1, false, dobrix::WireCard::State::OpenExisting};
  struct Case {
    bool shown;
    std::vector<varne::Color32> curves;
  };
  const std::vector<Case> cases = {
      {false, {color_of(1, 5)}},
      {true, {theme::fade(color_of(0, 3), 204), color_of(1, 5)}},
  };
  for (const Case& c : cases) {
    view().wires_shown = c.shown;
    frame->frame();
    std::vector<varne::Color32> curves;
    for (const varne::PaintOp& op : frame->ops()) {
      if (op.kind == varne::PaintOp::Kind::Bezier) curves.push_back(op.color);
    }
    EXPECT_EQ(curves, c.curves) << c.shown;
  }
}

TEST_F(WireCard, TypedAmountWithEnterKeepsTheNewWire) {
  drag(kLfo1Plate, kPitch1Dock);
  type_amount("20", true);
  EXPECT_EQ(pad0().mods[0].amount, 20);
  EXPECT_EQ(host().value(ParamKey::mod_amount(0, 0)), 20.0);
  EXPECT_FALSE(view().wire_card.open());
}

TEST_F(WireCard, CableClickOpensTheCardAndEscapeKeepsTheWire) {
  pad0().mods[0] = ModSlot{kWireLfo1, 1, kWirePitch1, 0, 1};
  view().wires_shown = true;
  const std::optional<CableInk> g = ink({1241, 367}, {294, 145}, 1.0f);
  ASSERT_TRUE(g);
  const Point mid{0.25f * g->start.x + 0.5f * g->control.x + 0.25f * g->end.x,
                  0.25f * g->start.y + 0.5f * g->control.y + 0.25f * g->end.y};
  click(mid);
  EXPECT_EQ(view().wire_card.state, dobrix::WireCard::State::OpenExisting);
  EXPECT_EQ(view().wire_card.anchor, (Point{246, 158}));
  frame->key(UiKey::Escape);
  frame->frames(2);
  EXPECT_FALSE(view().wire_card.open());
  EXPECT_EQ(pad0().mods[0], (ModSlot{kWireLfo1, 1, kWirePitch1, 0, 1}));

  // The opening click lands outside the card and does not close it; a later press does, and
  // commits what was typed.
  click(mid);
  ASSERT_TRUE(view().wire_card.open());
  type_amount("33", false);
  frame->press(kNowhere.x, kNowhere.y);
  frame->frame();
  frame->release(kNowhere.x, kNowhere.y);
  frame->frame();
  EXPECT_EQ(pad0().mods[0].amount, 33);
  EXPECT_FALSE(view().wire_card.open());
}

TEST_F(WireCard, TypedAmounts) {
  struct Case {
    std::string text;
    std::int32_t want;
  };
  for (const Case& c : {Case{"200", 127}, Case{"-200", -127}, Case{"x", 5}}) {
    restart();
    open_card_on_row0(5);
    type_amount(c.text, true);
    EXPECT_EQ(pad0().mods[0].amount, c.want) << c.text;
    EXPECT_FALSE(view().wire_card.open()) << c.text;
  }
}

TEST_F(WireCard, AnotherPadKeepsTheTypedAmount) {
  open_card_on_row0(0);
  type_amount("12", false);
  view().pad = 1;
  frame->frame();
  EXPECT_EQ(pad0().mods[0].amount, 12);
  EXPECT_EQ(host().value(ParamKey::mod_amount(0, 0)), 12.0);
  EXPECT_FALSE(view().wire_card.open());
  EXPECT_FALSE(view().typing);
}

TEST_F(WireCard, ClearingTheRowClosesIt) {
  open_card_on_row0(40);
  host().calls.clear();
  bool empty_row = clear_mod_row(view(), pad0().mods, host(), 0, 7);
  EXPECT_FALSE(empty_row);
  EXPECT_TRUE(host().calls.empty());
  EXPECT_TRUE(clear_mod_row(view(), pad0().mods, host(), 0, 0));
  EXPECT_FALSE(view().wire_card.open());
  EXPECT_EQ(pad0().mods[0], ModSlot{});
  EXPECT_EQ(host().calls_of("set_plain"),
            (std::vector<HostCall>{{"set_plain", ParamKey::mod_amount(0, 0), {0.0}}}));
  EXPECT_FALSE(clear_mod_row(view(), pad0().mods, host(), 0, 32));
}

TEST_F(WireCard, LayoutStaysInsideTheEditor) {
  const varne::Rect area{0, 0, 1577, 1039};
  struct Case {
    std::string name;
    Point anchor;
    varne::Rect card;
  };
  // Buttons 40 and 80 wide: the row of buttons (136) is wider than the field (84).
  const std::vector<Case> cases = {
      {"in the middle", {500, 300}, {420, 306, 580, 390}},
      {"at the right edge", {1570, 300}, {1417, 306, 1577, 390}},
      {"at the left edge", {10, 300}, {0, 306, 160, 390}},
      {"above the top", {500, -50}, {420, 0, 580, 84}},
  };
  for (const Case& c : cases) {
    const CardLayout l = card_layout(c.anchor, 1.0f, area, 40, 80);
    EXPECT_EQ(l.card, c.card) << c.name;
    // The parts move with the card.
    EXPECT_FLOAT_EQ(l.field.x0 - l.card.x0, 38.0f) << c.name;
    EXPECT_FLOAT_EQ(l.field.y0 - l.card.y0, 12.0f) << c.name;
    EXPECT_FLOAT_EQ(l.ok.x0 - l.card.x0, 12.0f) << c.name;
    EXPECT_FLOAT_EQ(l.remove.x1, l.card.x1 - 12.0f) << c.name;
    EXPECT_FLOAT_EQ(l.ok.y0, l.field.y1 + 8.0f) << c.name;
  }
}

}  // namespace
}  // namespace dobrix::wires
