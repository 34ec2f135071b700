/*
 * Drives the sound page's value fields with simulated mouse and keyboard input and compares the
 * resulting value, the `changed` flag and the calls the host received. Each table case supplies a
 * field to draw, a start value and a sequence of actions; `Rig` redraws the field frame by frame
 * and feeds its result back in as the next value. The cases cover fields stored in the kit, fields
 * bound to a host parameter, the frequency field, the macro row and the pad name. Input is queued
 * on the harness and takes effect when a frame runs, so the actions alternate between input and
 * `frames()`.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/ui_key.h"
#include "framework/ui/ui_pass.h"
#include "instrument/core/patch.h"
#include "instrument/core/value_text.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/sound/label_text.h"
#include "instrument/ui/sound/macro_line.h"
#include "instrument/ui/sound/sound_name.h"
#include "instrument/ui/sound/value_fields.h"
#include "instrument/ui/testing/frame_harness.h"
#include "instrument/ui/testing/recording_host.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/typed_text.h"

namespace dobrix::sound::value_fields_tests {
namespace {

using varne::Ui;
using varne::UiKey;
using varne::WidgetId;

// The corners are left, top, right and bottom, so the middle is at x 100, y 33. The end clicks of
// the tests use x 55 for a step down and x 140 or 145 for a step up.
constexpr varne::Rect kField{50, 20, 150, 46};
constexpr float kMidX = 100.0f;
constexpr float kMidY = 33.0f;
const WidgetId kId = WidgetId::of("test-field", {0});
constexpr varne::Color32 kColor = varne::Color32::rgb(0x3c, 0xb1, 0xff);
const ParamKey kLevel = ParamKey::level(0);
const ParamKey kFreq = ParamKey::filter_freq(0, 0);
const ParamKey kMacro = ParamKey::global_macro(0);

// One field on an editor frame: each frame draws it over the stored value and stores what it
// returns.
struct Rig {
  testing::FrameHarness frame;
  // The references point into `frame`, so it has to be declared before them: members are
  // initialised in the order of declaration.
  varne::testing::UiHarness& h = frame.ui();
  View& view = frame.view;
  testing::RecordingHost& host = *frame.recording();
  Patch& patch = frame.patch;
  bool changed = false;
  double value = 0.0;
  std::function<double(Rig&, Ui&)> field;

  void frames(int n = 1) {
    // The returned value replaces the stored one, so an edit made in one frame is what the next
    // frame draws.
    for (int i = 0; i < n; ++i) frame.frame([&](Ui& ui) { value = field(*this, ui); });
  }
  // A drag that starts past the click slop, then `up` more points up, then lets go.
  void drag_up(float up) {
    // The first 7 points start the drag without changing the value; after that two points make one
    // step, so `drag_up(10)` takes 60 to 65.
    h.press(kMidX, kMidY);
    frames();
    h.move(kMidX, kMidY - 7);
    frames();
    h.move(kMidX, kMidY - 7 - up);
    frames();
    h.release(kMidX, kMidY - 7 - up);
    frames(2);
  }
  void click(float x) {
    h.click(x, kMidY);
    frames(2);
  }
  // Double-click to type, replace the text, Enter.
  void type(const std::string& text) {
    // Each `click` runs two frames of its own, and the pair still has to count as a double-click.
    // The frames after it let the field open before the text arrives.
    click(kMidX);
    click(kMidX);
    frames(2);
    h.text(text);
    frames();
    h.key(UiKey::Enter);
    frames(2);
  }
  std::vector<std::string> host_ops() const {
    std::vector<std::string> ops;
    // Leaves out the two queries, which say nothing about edits, and shortens the rest: a
    // `set_plain` of 65 becomes "set 65". The cast to int drops any fraction.
    for (const testing::HostCall& c : host.calls) {
      if (c.op == "plain" || c.op == "automates") continue;
      ops.push_back(c.op == "set_plain" ? "set " + std::to_string(int(c.numbers.at(0))) : c.op);
    }
    return ops;
  }
  // The colours of the value texts the last frame painted.
  std::vector<varne::Color32> text_colours() const {
    std::vector<varne::Color32> out;
    for (const varne::PaintOp& op : h.ops())
      if (op.kind == varne::PaintOp::Kind::Text) out.push_back(op.color);
    return out;
  }
};

// The kit's own integer field, 0..127 with reset 200 (outside the range on purpose).
std::function<double(Rig&, Ui&)> kit_field(varne::Color32 colour = kColor) {
  // The value lives in the rig and not in the host, so edits show in `value` and `changed` and the
  // host log stays empty.
  return [colour](Rig& r, Ui& ui) {
    auto v = static_cast<std::int32_t>(r.value);
    return double(edit_i32_parsed(ui, r.view, kId, kField, v, 0, 127, 200, slot4(fmt_000(v)),
                                  colour, true, widgets::parse_i32, r.changed));
  };
}

// The host-bound pattern of the pages: show the host's value, send what the field changes.
std::function<double(Rig&, Ui&)> host_field(varne::Color32 colour = kColor) {
  return [colour](Rig& r, Ui& ui) {
    // Reads the host afresh in each frame, so the case's start value has no effect here; the
    // actions set the host's value instead.
    const std::int32_t v = host_i32(r.host, kLevel);
    const std::int32_t n = edit_host_parsed(ui, r.view, kId, kField, v, 0, 127, 100,
                                            slot4(fmt_000(v)), colour, kLevel, r.host,
                                            widgets::parse_i32, r.changed);
    // Sends the value on a real change alone. Without the test each idle frame would log another
    // set, and the expected host calls would not match.
    if (n != v) r.host.set_plain(kLevel, n);
    return double(n);
  };
}

std::function<double(Rig&, Ui&)> freq_field() {
  return [](Rig& r, Ui& ui) {
    // The field gets no `changed` flag and its result is not sent on, so the frequency cases want
    // false and at most a begin and an end, even where the value moved.
    const auto v = static_cast<float>(r.value);
    return double(edit_f32(ui, r.view, kId, kField, fmt_hz(v), v, kColor, kFreq, r.host));
  };
}

std::function<double(Rig&, Ui&)> macro_field() {
  return [](Rig& r, Ui& ui) {
    return double(macro_line(ui, r.view, r.host, kId, {0, 20, 40, 46}, kField, {160, 20, 260, 46},
                             0, static_cast<std::int32_t>(r.value), "Macro A1", kColor, kMacro,
                             r.changed));
  };
}

std::function<double(Rig&, Ui&)> name_field(std::size_t pad) {
  // Draws the field while a rename holds the keyboard, so it disappears once the name is saved.
  // The value passes through untouched, which is why the rename cases want 0.
  return [pad](Rig& r, Ui& ui) {
    if (r.view.keyboard_taken) sound_name_field(ui, r.view, r.patch, pad, kField, r.changed);
    return r.value;
  };
}

// `act` runs after the first frame, and `check` adds tests that the shared comparisons can't
// express. `automate` decides whether the host takes part, which matters to the macro row.
struct Case {
  std::string name;
  std::function<double(Rig&, Ui&)> field;
  double start;
  std::function<void(Rig&)> act;
  double want;
  bool changed;
  std::vector<std::string> host_ops;
  std::function<void(Rig&)> check = nullptr;
  bool automate = true;
};

TEST(ValueFields, Table) {
  const float faint = 0x33;
  // The same weak colour goes to both kinds of integer field: the host-bound one still edits and
  // paints in it, while the kit's own ignores input and paints in the disabled text colour.
  const varne::Color32 faint_colour = theme::fade(kColor, static_cast<std::uint8_t>(faint));
  // The text is captured by value because the returned function runs long after this parameter is
  // gone.
  auto typed = [](std::string text) { return [text](Rig& r) { r.type(text); }; };
  auto rename = [](std::size_t pad, std::string text) {
    return [pad, text](Rig& r) {
      r.patch.sounds.at(pad).name = Name::capped("Kick", 10);
      begin_sound_rename(r.view, r.patch, pad);
      // The field needs frames to open and select the name before Backspace arrives, or the key
      // would not clear all of "Kick".
      r.frames(3);
      r.h.key(UiKey::Backspace);  // the whole name is selected
      r.frames();
      // Steps through UTF-8: a lead byte of 0xC0 or above is taken as a two-byte character, which
      // fits "é" but not longer sequences. A name with three-byte characters would be cut apart
      // here.
      for (std::size_t i = 0; i < text.size();) {
        // One character a frame, as a person types.
        std::size_t n = (static_cast<unsigned char>(text[i]) >= 0xC0) ? 2 : 1;
        r.h.text(text.substr(i, n));
        r.frames();
        i += n;
      }
      r.h.key(UiKey::Enter);
      r.frames(2);
    };
  };
  // Ten characters but twenty bytes in UTF-8, so the case fails if the limit counts bytes.
  const std::string ten_e = "éééééééééé";
  // The frequency rows show the step rule: 2 % of the value but at least 1, so 20 goes to 21 and
  // 10000 to 10200. Two steps in one frame both use the value at its start, giving 10400 and not
  // 10404.
  const std::vector<Case> cases = {
      // Host-bound integer field.
      {"host: 10 points up", host_field(), 0,
       [](Rig& r) { r.host.set_value(kLevel, 60); r.drag_up(10); }, 65, true,
       {"begin", "set 65", "end"}},
      {"host: a faint colour still drags", host_field(faint_colour), 0,
       [](Rig& r) { r.host.set_value(kLevel, 60); r.drag_up(10); }, 65, true,
       {"begin", "set 65", "end"},
       [&](Rig& r) { EXPECT_EQ(r.text_colours(), std::vector{faint_colour}); }},
      {"host: Alt-click resets", host_field(), 0,
       [](Rig& r) {
         r.host.set_value(kLevel, 60);
         // The modifier is never released, which does no harm because the next case gets a new
         // rig.
         r.h.modifiers.alt = true;
         r.click(kMidX);
       },
       100, true, {"set 100"}},
      {"host: typed 300 is clamped", host_field(), 0, typed("300"), 127, true, {"set 127"}},
      // The kit's integer field.
      {"kit: faint ignores drags", kit_field(faint_colour), 60, [](Rig& r) { r.drag_up(10); },
       60, false, {},
       [](Rig& r) { EXPECT_EQ(r.text_colours(), std::vector{theme::TEXT_DISABLED}); }},
      {"kit: faint ignores clicks", kit_field(faint_colour), 60,
       [](Rig& r) { r.click(145); r.click(55); }, 60, false, {}},
      {"kit: faint ignores a double-click", kit_field(faint_colour), 60, typed("12"), 60, false,
       {}},
      {"kit: end clicks", kit_field(), 60, [](Rig& r) { r.click(145); r.click(140); }, 62,
       true, {}},
      {"kit: drag", kit_field(), 60, [](Rig& r) { r.drag_up(10); }, 65, true, {},
       [](Rig& r) { EXPECT_EQ(r.text_colours(), std::vector{kColor}); }},
      {"kit: Alt-click resets to the clamped default", kit_field(), 60,
       [](Rig& r) {
         // The reset value of this field is 200, outside its range, so the wanted 127 proves that
         // a reset is clamped as well.
         r.h.modifiers.alt = true;
         r.click(kMidX);
       },
       127, true, {}},
      {"kit: typed abc", kit_field(), 60, typed("abc"), 60, false, {}},
      {"kit: typed the current value", kit_field(), 60, typed("60"), 60, false, {}},
      {"kit: typed 300", kit_field(), 60, typed("300"), 127, true, {}},
      {"kit: typed -5", kit_field(), 60, typed("-5"), 0, true, {}},
      {"kit: Escape keeps the value", kit_field(), 60,
       [](Rig& r) {
         r.click(kMidX);
         r.click(kMidX);
         r.frames(2);
         r.h.text("9");
         r.frames();
         // Escape drops the typed 9 and closes the field, unlike the pad name, where it saves.
         r.h.key(UiKey::Escape);
         r.frames(2);
       },
       60, false, {},
       [](Rig& r) { EXPECT_EQ(r.view.typing, std::nullopt); }},
      // The frequency field.
      {"freq: 20 up one", freq_field(), 20, [](Rig& r) { r.click(145); }, 21, false, {}},
      {"freq: 10000 up one", freq_field(), 10000, [](Rig& r) { r.click(145); }, 10200, false, {}},
      {"freq: 18400 up one", freq_field(), 18400, [](Rig& r) { r.click(145); }, 18768, false, {}},
      {"freq: 20 down stays", freq_field(), 20, [](Rig& r) { r.click(55); }, 20, false, {}},
      {"freq: two steps at once", freq_field(), 10000, [](Rig& r) { r.drag_up(4); }, 10400,
       false, {"begin", "end"}},
      {"freq: Alt-click", freq_field(), 500,
       [](Rig& r) {
         r.h.modifiers.alt = true;
         r.click(kMidX);
       },
       18400, false, {}},
      {"freq: 440hz", freq_field(), 1000, typed("440hz"), 440, false, {}},
      {"freq: 440 Hz", freq_field(), 1000, typed(" 440 Hz "), 440, false, {}},
      {"freq: nan", freq_field(), 1000, typed("nan"), 1000, false, {}},
      {"freq: abc", freq_field(), 1000, typed("abc"), 1000, false, {}},
      {"freq: 1e9", freq_field(), 1000, typed("1e9"), 20000, false, {}},
      {"freq: -inf", freq_field(), 1000, typed("-inf"), 20, false, {}},
      // The macro row.
      {"macro: automating", macro_field(), 0,
       [](Rig& r) {
         // Traces one macro drag: the move of 7 points starts it, 9 points give 41 and 11 give 42.
         // Each step falls in its own frame, so the host sees two sets between one begin and one
         // end.
         r.host.set_value(kMacro, 40);
         r.h.press(kMidX, kMidY);
         r.frames();
         r.h.move(kMidX, kMidY - 7);
         r.frames();
         r.h.move(kMidX, kMidY - 9);
         r.frames();
         r.h.move(kMidX, kMidY - 11);
         r.frames();
         r.h.release(kMidX, kMidY - 11);
         r.frames(2);
       },
       42, true, {"begin", "set 41", "set 42", "end"}},
      {"macro: not automating", macro_field(), 40,
       [](Rig& r) { r.drag_up(4); }, 42, true, {},
       [](Rig& r) { EXPECT_TRUE(r.host.calls_of("plain").empty()); }, false},
      {"macro: no clicks, no typing, no reset", macro_field(), 40,
       [](Rig& r) {
         // Tries an end click, a double-click and an Alt-click in turn; the macro row answers to
         // drags alone, so 40 has to survive all three.
         r.click(145);
         r.click(kMidX);
         r.click(kMidX);
         r.h.modifiers.alt = true;
         r.click(kMidX);
       },
       40, false, {},
       [](Rig& r) { EXPECT_EQ(r.view.typing, std::nullopt); }, false},
      // The pad name.
      {"rename pad 2 to nothing", name_field(2), 0, rename(2, ""), 0, true, {},
       [](Rig& r) {
         EXPECT_EQ(r.patch.sounds[2].name.as_str(), "Sound 3");
         EXPECT_FALSE(r.view.keyboard_taken);
       }},
      {"rename: an eleventh character is refused", name_field(1), 0, rename(1, ten_e + "é"), 0,
       true, {},
       [&](Rig& r) {
         // The field itself holds no more than ten, not just the saved name.
         EXPECT_EQ(r.view.rename_text, ten_e);
         // The eleventh "é" was dropped on entry, so the saved name equals the text still held in
         // the view.
         EXPECT_EQ(r.patch.sounds[1].name.as_str(), ten_e);
       }},
      {"rename: Escape saves too", name_field(0), 0,
       [](Rig& r) {
         // Types without Backspace first: the whole name is selected when the field opens, so
         // "Snare" replaces it.
         begin_sound_rename(r.view, r.patch, 0);
         r.frames(3);
         r.h.text("Snare");
         r.frames();
         r.h.key(UiKey::Escape);
         r.frames(2);
       },
       0, true, {},
       [](Rig& r) { EXPECT_EQ(r.patch.sounds[0].name.as_str(), "Snare"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, so modifiers, host calls and open fields don't carry over.
    Rig r;
    r.field = c.field;
    r.value = c.start;
    r.host.automate = c.automate;
    r.frames();  // a field is hittable from its second frame
    c.act(r);
    EXPECT_EQ(r.value, c.want);
    EXPECT_EQ(r.changed, c.changed);
    EXPECT_EQ(r.host_ops(), c.host_ops);
    if (c.check) c.check(r);
  }
}

TEST(ValueFields, RenameStartsOnTheShownName) {
  View view;
  Patch patch;
  // Stored with a limit of 32, the name keeps all 13 characters; opening the rename cuts the text
  // to the field's ten, which leaves "Hi-hat ope".
  patch.sounds[4].name = Name::capped("Hi-hat open 2", 32);
  begin_sound_rename(view, patch, 4);
  EXPECT_TRUE(view.keyboard_taken);
  EXPECT_TRUE(view.rename_fresh);
  EXPECT_EQ(view.renaming_pad, 4u);
  EXPECT_EQ(view.rename_text, "Hi-hat ope");
}

}  // namespace
}  // namespace dobrix::sound::value_fields_tests
