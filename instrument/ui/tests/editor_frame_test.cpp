/*
 * Runs whole editor frames through show() and checks what they leave behind: calls logged by the
 * host, paint operations, key events queued in the viz, and changes to the view and kit. Each case
 * that runs frames makes its own harness, sets the state by hand, runs a frame or more and reads
 * the result. Where kit values matter, a case either fills the host with the kit's values first or
 * turns automation off, because an unfilled host answers 0 for every key.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/response.h"
#include "framework/ui/ui_context.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"
#include "instrument/ui/prefs/keys.h"
#include "instrument/ui/prefs/keys_cache.h"
#include "instrument/ui/show.h"
#include "instrument/ui/testing/frame_harness.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix {
namespace {

// Each case reads the keyboard settings from a fresh home folder.
class EditorFrame : public testing::TempHome {};

using testing::FrameHarness;
using testing::HostCall;
using testing::RecordingHost;
using varne::Color32;
using varne::PaintOp;

// A host that holds exactly the kit's own values, so nothing needs to move.
void hold_kit_values(RecordingHost& host, const Patch& kit) {
  // Goes through all keys because one left out would read 0 from the host and look like a value
  // that differs from the kit.
  for (ParamKey key : ParamKey::all()) host.set_value(key, read_plain(kit, key));
}

std::size_t count_ops(const std::vector<HostCall>& calls, const std::string& op) {
  std::size_t n = 0;
  for (const HostCall& c : calls) n += c.op == op ? 1 : 0;
  return n;
}

// Both 2.3 and 63.7 lie 0.3 from a whole number, yet only the first is sent back: a choice has to
// sit exactly on its step, while the other values may differ by their rounding.
TEST_F(EditorFrame, PushPull) {
  struct Case {
    std::string name;
    std::vector<std::pair<ParamKey, double>> host_values;
    std::vector<HostCall> pushed;  // over three frames
  };
  const std::vector<Case> cases = {
      {"integral host values stay with the host", {}, {}},
      {"a choice off its step goes back once on the step",
       {{ParamKey::osc_wave(0, 0), 2.3}},
       {{"set_plain", ParamKey::osc_wave(0, 0), {2.0}}}},
      {"rounding within the tolerance stays",
       {{ParamKey::level(1), 63.7}, {ParamKey::filter_freq(2, 0), 1000.4}},
       {}},
  };
  for (const Case& c : cases) {
    FrameHarness h(0.5f, show);
    RecordingHost& host = *h.recording();
    hold_kit_values(host, h.patch);
    for (const auto& [key, value] : c.host_values) host.set_value(key, value);
    // Three frames show that the correction does not repeat. The host stores the 2.0 it is sent,
    // so later frames find it on its step.
    h.frames(3);
    EXPECT_EQ(host.calls_of("set_plain"), c.pushed) << c.name;
    // Every frame pulls every key; the sound page's fields also read what they show.
    EXPECT_GE(count_ops(host.calls, "plain"), 3 * kParamCount) << c.name;
  }

  // The host table is left empty here on purpose: without automation the frame must neither read
  // those zeros nor send the kit's values.
  FrameHarness off(0.5f, show);
  off.recording()->automate = false;
  off.frames(3);
  EXPECT_EQ(count_ops(off.recording()->calls, "plain"), 0u);
  EXPECT_EQ(count_ops(off.recording()->calls, "set_plain"), 0u);
}

TEST_F(EditorFrame, BackgroundAndDimLayer) {
  const Color32 background = Color32::rgb(0x22, 0x22, 0x22);
  const Color32 dim = Color32::premultiplied(0, 0, 0, 0x33);
  for (bool menu : {false, true}) {
    FrameHarness h(0.5f, show);
    hold_kit_values(*h.recording(), h.patch);
    if (menu) h.view.toggle_menu(MenuKind::Wave{0}, varne::Rect{10, 10, 20, 20});
    h.frame();
    std::vector<PaintOp> fills;
    // Operations come in paint order, so the first filled rectangle is the bottom one and must be
    // the background.
    for (const PaintOp& op : h.ops()) {
      if (op.kind == PaintOp::Kind::RectFilled) fills.push_back(op);
    }
    // Stops the test before fills[0] and fills.begin() + 1 are used, both of which need at least
    // one fill.
    ASSERT_GE(fills.size(), menu ? 2u : 1u) << menu;
    const varne::Rect whole{0, 0, theme::BASE_WIDTH * 0.5f, theme::BASE_HEIGHT * 0.5f};
    EXPECT_EQ(fills[0].rect, whole) << menu;
    EXPECT_EQ(fills[0].color, background) << menu;
    // The dim layer covers the whole area over the screens.
    bool dimmed = std::any_of(fills.begin() + 1, fills.end(), [&](const PaintOp& op) {
      return op.rect == whole && op.color == dim;
    });
    // Covers both directions: the layer must be there with a menu open and absent without one.
    EXPECT_EQ(dimmed, menu);
  }
}

TEST_F(EditorFrame, Scale) {
  struct ScaleCase {
    float width;
    float height;
    float scale;
  };
  // The scale is the smaller of the width and height ratios to the 1577 by 1039 design size. For
  // 3154 by 1039 these are 2 and 1, so 1 is expected. For 1577 by 8.5 the height ratio is about
  // 0.008, which is raised to 0.05.
  const std::vector<ScaleCase> fits = {
      {8.0f, 8.0f, 0.9f},       // too small to measure: the chosen 90 %
      {3154.0f, 2078.0f, 2.0f},
      {10.0f, 10.0f, 0.05f},    // never below 0.05
      {1577.0f, 8.5f, 0.05f},
      {3154.0f, 1039.0f, 1.0f},  // the smaller side wins
  };
  for (const ScaleCase& c : fits) {
    EXPECT_FLOAT_EQ(frame_scale(c.width, c.height, 90), c.scale) << c.width << "x" << c.height;
  }

  struct SizeCase {
    std::uint16_t percent;
    std::vector<double> asked;  // width, height, once over three frames
  };
  // Sizes are rounded to the nearest whole number with halves going up: 50 % of 1577 by 1039 is
  // 788.5 by 519.5, asked as 789 by 520, and 125 % is 1971.25 by 1298.75, asked as 1971 by 1299.
  // At 90 % nothing has to change, so nothing is asked.
  const std::vector<SizeCase> sizes = {
      {90, {}}, {100, {1577, 1039}}, {50, {789, 520}}, {125, {1971, 1299}}};
  for (const SizeCase& c : sizes) {
    FrameHarness h(2.0f, show);
    hold_kit_values(*h.recording(), h.patch);
    h.view.scale_percent = c.percent;
    h.frames(3);
    std::vector<HostCall> asked = h.recording()->calls_of("set_editor_size");
    if (c.asked.empty()) {
      EXPECT_TRUE(asked.empty()) << c.percent;
    } else {
      ASSERT_EQ(asked.size(), 1u) << c.percent;
      EXPECT_EQ(asked[0].numbers, c.asked) << c.percent;
    }
    EXPECT_EQ(h.view.applied_scale, c.percent);
    // The recording host only logs the request, so the window keeps its size and the scale stays
    // at 2 whatever percentage was chosen.
    EXPECT_FLOAT_EQ(theme::scale(), 2.0f);  // the window decides the scale
  }

  // Fonts go into each toolkit context once: the flag stays, and a new context is asked again.
  const std::uint64_t font_flag = varne::memory_id("dobrix-font");
  FrameHarness first(0.5f, show);
  // The idle frame of the constructor runs without show(), so the flag is still missing here and
  // appears with the first real frame.
  EXPECT_EQ(first.ui().context().get_temp<bool>(font_flag), nullptr);
  first.frame();
  ASSERT_NE(first.ui().context().get_temp<bool>(font_flag), nullptr);
  FrameHarness second(0.5f, show);
  second.frame();
  EXPECT_NE(second.ui().context().get_temp<bool>(font_flag), nullptr);
}

TEST_F(EditorFrame, Keys) {
  using varne::UiKey;
  using Act = std::function<void(FrameHarness&)>;
  const Act press3 = [](FrameHarness& h) {
    h.key_down(UiKey::Num3);
    h.frame();
  };
  const Act release3 = [](FrameHarness& h) {
    h.key_up(UiKey::Num3);
    h.frame();
  };
  // The play mode is a process-wide setting, so the harness argument is unused. It has to run as
  // an act, after the harness exists, because making a harness resets the settings cache.
  auto play = [](keys::TriggerPlay mode) {
    return [mode](FrameHarness&) { keys::update(keys::SetPlay{mode}); };
  };
  auto note = [](std::uint8_t n) { return [n](FrameHarness& h) { h.patch.sounds[2].note = n; }; };
  auto hold = [](varne::Modifiers m) {
    return [m](FrameHarness& h) {
      h.hold(m);
      h.frame();
    };
  };
  // Sets command together with ctrl, so the cases hold whichever of the two the frame looks at.
  const varne::Modifiers ctrl{.ctrl = true, .command = true};
  const varne::Modifiers shift{.shift = true};
  struct Case {
    std::string name;
    std::vector<Act> acts;
    std::vector<KeyEvent> played;
  };
  // An event lists on or off, note, velocity and channel. The channel is one less than the kit's,
  // so 10 plays on 9. Ricochet plays 12 notes higher and reversed 24 higher: 115 + 12 and 103 + 24
  // both give 127, the top MIDI note, while 116 and 104 would give 128 and so play nothing.
  const std::vector<Case> cases = {
      {"3 plays pad 3 and its release stops it", {press3, release3},
       {{true, 40, 127, 0}, {false, 40, 0, 0}}},
      {"kit channel 10 plays on channel 9",
       {[](FrameHarness& h) { h.patch.midi_channel = 10; }, press3, release3},
       {{true, 40, 127, 9}, {false, 40, 0, 9}}},
      {"ricochet below 116", {play(keys::TriggerPlay::Ricochet), note(115), press3},
       {{true, 127, 127, 0}}},
      {"ricochet at 116", {play(keys::TriggerPlay::Ricochet), note(116), press3}, {}},
      {"reversed below 104", {play(keys::TriggerPlay::Reversed), note(103), press3},
       {{true, 127, 127, 0}}},
      {"reversed at 104", {play(keys::TriggerPlay::Reversed), note(104), press3}, {}},
      {"Ctrl+3 plays nothing", {hold(ctrl), press3, release3}, {}},
      {"Ctrl while 3 is held releases it", {press3, hold(ctrl)},
       {{true, 40, 127, 0}, {false, 40, 0, 0}}},
      {"Shift+3 plays", {hold(shift), press3}, {{true, 40, 127, 0}}},
      {"no window focus plays nothing",
       {[](FrameHarness& h) { h.set_window_focus(false); }, press3}, {}},
      {"typing plays nothing",
       {[](FrameHarness& h) { h.view.typing = varne::WidgetId::of("field"); }, press3}, {}},
  };
  for (const Case& c : cases) {
    keys::reset_cache_for_tests();
    FrameHarness h(0.5f, show);
    // Keeps the frame from pulling zeros out of the empty host table, so the kit stays as the case
    // sets it.
    h.recording()->automate = false;
    // Pad 3 has index 2, and 40 is the note expected unless an act changes it.
    h.patch.sounds[2].note = 40;
    for (const Act& act : c.acts) act(h);
    // Drains the queue completely, so an event too many fails the case just as a missing one does.
    std::vector<KeyEvent> played;
    while (auto k = h.viz->pop_key()) played.push_back(*k);
    EXPECT_EQ(played, c.played) << c.name;
    std::filesystem::remove(*support_dir() / "keys.json");  // the next case plays as new
  }

  struct CommaCase {
    std::string name;
    std::size_t page;
    bool loading;
    bool stamped;
  };
  const std::vector<CommaCase> commas = {
      {"sound page", 0, false, true},
      {"mix page", 1, false, false},
      {"while a sample loads", 0, true, false},
  };
  for (const CommaCase& c : commas) {
    FrameHarness h(0.5f, show);
    h.recording()->automate = false;
    h.view.page = c.page;
    h.view.sample_loading = c.loading;
    // Both the key and its text are queued, as a real key press delivers them. Only the first step
    // time may be stamped, and only on the sound page with no sample loading.
    h.key(UiKey::Comma);
    h.text(",");
    h.frame();
    EXPECT_EQ(h.view.preset_step_times[0].has_value(), c.stamped) << c.name;
    EXPECT_FALSE(h.view.preset_step_times[1].has_value()) << c.name;
  }
}

TEST_F(EditorFrame, Leaving) {
  struct Case {
    std::string name;
    std::size_t page;
    std::string typed;
    std::int32_t amount;  // row 3 of pad 0 afterwards
    std::size_t sent;     // set_plain of that amount (the field's and the push's)
    bool typing_ends;
  };
  // The typed text is committed when the card's page is no longer shown: 12 is stored as it is and
  // 300 becomes 127. Text that is no number leaves the amount at 0 and sends nothing, but still
  // ends typing. On page 0 the card stays open and so does the entry.
  const std::vector<Case> cases = {
      {"mix page stores and sends the typed amount", 1, "12", 12, 2, true},
      {"settings page too, clamped", 2, "300", 127, 2, true},
      {"unparsable text is dropped and typing ends", 1, "x", 0, 0, true},
      {"the sound page keeps the card", 0, "12", 0, 0, false},
  };
  const ParamKey key = ParamKey::mod_amount(0, 3);
  for (const Case& c : cases) {
    FrameHarness h(0.5f, show);
    // Row 3 holds the wire the card was opened on, so the sound page's card stays.
    const ModSource lfo = ModSource::of(ModSourceKind::Lfo, 0);
    const ModDest pitch = ModDest::of(ModDestKind::OscPitch, 0);
    h.patch.sounds[0].mods[3] = ModSlot{lfo, 1, pitch, 0, 1};
    // Has to follow the change to row 3, so that host and kit agree and the only amounts sent are
    // those that come from the typed text.
    hold_kit_values(*h.recording(), h.patch);
    h.view.page = c.page;
    h.view.wire_card.pad = 0;
    h.view.wire_card.row = 3;
    h.view.wire_card.source = lfo;
    h.view.wire_card.dest = pitch;
    h.view.wire_card.state = WireCard::State::OpenExisting;
    // The id has to match that of the amount field of row 3, or the frame would not take the text
    // as belonging to it.
    h.view.typing = varne::WidgetId::of("wire-amt", {3});
    h.view.typed_text = c.typed;
    h.frame();
    EXPECT_EQ(h.patch.sounds[0].mods[3].amount, c.amount) << c.name;
    std::size_t sent = 0;
    for (const HostCall& call : h.recording()->calls_of("set_plain")) {
      // Counts only calls for this row's amount, so corrections sent for other keys cannot disturb
      // the number.
      if (call.key == key) {
        ++sent;
        EXPECT_EQ(call.numbers, std::vector<double>{static_cast<double>(c.amount)}) << c.name;
      }
    }
    EXPECT_EQ(sent, c.sent) << c.name;
    EXPECT_EQ(h.view.typing.has_value(), !c.typing_ends) << c.name;
    EXPECT_EQ(h.view.wire_card.open(), c.page == 0) << c.name;
  }
}

TEST_F(EditorFrame, LearnTargetsTheSoundPageCannotShowAreDropped) {
  struct Case {
    LearnTarget target;
    bool kept;
  };
  // With pad 1 selected, the global macro and the macro of sound 1 stay. The macro of sound 4
  // goes, as do the snap and zero targets.
  const std::vector<Case> cases = {
      {LearnTarget::of_macro(MacroRef::global(2)), true},
      {LearnTarget::of_macro(MacroRef::of_sound(1, 0)), true},  // the selected pad's
      {LearnTarget::of_macro(MacroRef::of_sound(4, 0)), false},
      {LearnTarget::snap(0, std::nullopt), false},
      {LearnTarget::zero(1), false},
  };
  for (const Case& c : cases) {
    FrameHarness h(0.5f, show);
    h.recording()->automate = false;
    h.view.pad = 1;
    h.view.learn = LearnSelection{c.target, {}};
    // The open question names the same target as the selection, so the two must be kept or dropped
    // together.
    h.view.confirm = OpenConfirm{ConfirmKind::CcConflict{c.target, 7}, {}};
    h.frame();
    EXPECT_EQ(h.view.learn.has_value(), c.kept);
    EXPECT_EQ(h.view.confirm.has_value(), c.kept);
  }
}

TEST_F(EditorFrame, FocusReleaseSparesOpenTextEntries) {
  struct Case {
    std::string name;
    std::function<void(View&)> setup;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"a Tab-focused field lets go", [](View&) {}, false},
      {"typing on the mix page", [](View& v) {
         v.page = 1;
         v.typing = varne::WidgetId::of("field");
       }, true},
      // On the mix page: the sound page commits an open macro rename before anything else.
      {"a macro rename", [](View& v) {
         v.page = 1;
         v.macro_rename = MacroRef::global(0);
       }, true},
      {"a dialog holds the keyboard", [](View& v) { v.keyboard_taken = true; }, true},
  };
  const varne::WidgetId focused = varne::WidgetId::of("button");
  for (const Case& c : cases) {
    // A focusable button drawn before the frame, as a page would draw it.
    FrameHarness h(0.5f, [&](varne::Ui& ui, View& v, Patch& p, HostSurface& host, Viz& viz) {
      // Registers the button in every frame, so the focused id belongs to a widget that is still
      // drawn when show() decides about focus.
      ui.interact(focused, varne::Rect{0, 0, 10, 10}, varne::Sense::click_only());
      return show(ui, v, p, host, viz);
    });
    h.recording()->automate = false;
    h.frame();
    c.setup(h.view);
    // Focus is set after a first frame has drawn the button and after the case's setup, so the
    // next frame alone decides whether it is kept.
    h.ui().context().interactions().set_focus(focused);
    h.frame();
    EXPECT_EQ(h.ui().context().interactions().focus() == focused, c.kept) << c.name;
  }
}

}  // namespace
}  // namespace dobrix
