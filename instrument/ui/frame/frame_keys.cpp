/*
 * Handles the computer keyboard for the frame and tidies state that a page switch leaves behind.
 * play_computer_keys turns digit keys into notes through pad_key_note, pushes them to step.viz,
 * and steps presets through step_presets. What a pad sent on its press is kept in the view's
 * keys_down, held_notes and key_channels until the release. The other functions drop a learn
 * target, a wire card or a keyboard focus that should not carry over.
 */
#include "instrument/ui/frame/frame_keys.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/ui/ui_context.h"
#include "framework/ui/ui_key.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/library_steps/preset_step.h"
#include "instrument/ui/prefs/keys.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/prefs/keys_cache.h"
#include "instrument/ui/widgets/typed_text.h"
#include "instrument/ui/wires/wire_rules.h"

namespace dobrix {
namespace {

constexpr std::array<varne::UiKey, kSounds> kPadKeys = {varne::UiKey::Num1, varne::UiKey::Num2,
                                                        varne::UiKey::Num3, varne::UiKey::Num4,
                                                        varne::UiKey::Num5, varne::UiKey::Num6};

// The note a pad's key plays, or none when the play mode would take it beyond the keyboard.
std::optional<std::uint8_t> pad_key_note(std::uint8_t note, keys::TriggerPlay play) {
  note = std::min<std::uint8_t>(note, 127);
  switch (play) {
    case keys::TriggerPlay::Normal:
      return note;
    case keys::TriggerPlay::Ricochet:
      // 115 + 12 = 127 is the highest that fits; 116 would give 128.
      if (note < 116) return static_cast<std::uint8_t>(note + 12);
      return std::nullopt;
    case keys::TriggerPlay::Reversed:
      // Likewise 103 + 24 = 127 is the last that fits.
      if (note < 104) return static_cast<std::uint8_t>(note + 24);
      return std::nullopt;
  }
  return std::nullopt;
}

// A press of `key` and the character it types count once together.
bool pressed_or_typed(const varne::Ui& ui, varne::UiKey key, char typed) {
  return ui.key_pressed(key) || ui.typed_text().find(typed) != std::string::npos;
}

void step_presets(FrameStep& step) {
  const auto now = std::chrono::steady_clock::now();
  // Both keys may act in one frame; several commas typed within it still make a single step.
  if (pressed_or_typed(step.ui, varne::UiKey::Comma, ',')) {
    step.view.preset_step_times[0] = now;
    step_preset(step, step.view.pad, -1);
  }
  if (pressed_or_typed(step.ui, varne::UiKey::Period, '.')) {
    step.view.preset_step_times[1] = now;
    step_preset(step, step.view.pad, +1);
  }
}

}  // namespace

void prune_learn_target(FrameStep& step) {
  View& view = step.view;
  if (!view.learn) return;
  const auto* m = view.learn->target.as<LearnTarget::Macro>();
  const bool other_sound =
      m != nullptr && m->macro.kind == MacroRef::Kind::Sound && m->macro.sound != view.pad;
  // Kept are macros that belong to no single sound and those of the selected pad; a target that is
  // no macro leaves m null and is dropped.
  if (m != nullptr && !other_sound) return;
  view.learn.reset();
  // The CC question concerns the target just dropped, so it goes too; other questions stay.
  if (view.confirm && view.confirm->kind.as<ConfirmKind::CcConflict>() != nullptr) {
    view.clear_confirm();
  }
}

void leave_sound_page(FrameStep& step) {
  View& view = step.view;
  view.wire_drag = WireDrag{};
  view.wire_released = false;
  // Copied before the card is closed, because the test and the commit below still need its state,
  // pad and row.
  const WireCard card = view.wire_card;
  view.wire_card.state = WireCard::State::Closed;
  if (!card.open() || card.pad >= kSounds || card.row >= static_cast<std::size_t>(kModSlots)) {
    return;
  }
  // The card's own commit, so an amount typed there survives the page switch.
  wires::commit_typed_amount(view, step.kit.sounds[card.pad], step.host, card.pad, card.row,
                             step.changed);
}

void release_idle_keys(FrameStep& step) {
  const View& view = step.view;
  // An open text entry keeps the keyboard on every page: only a Tab-focused button or value
  // field lets go of it here.
  if (view.bank_edit || view.keyboard_taken || view.macro_rename || view.typing) return;
  step.ui.context().interactions().set_focus(std::nullopt);
}

void play_computer_keys(FrameStep& step) {
  View& view = step.view;
  const varne::Ui& ui = step.ui;
  const bool text_entry = view.typing.has_value() || view.keyboard_taken ||
                          view.macro_rename.has_value() || ui.wants_text_input();
  const keys::Keys settings = keys::get();
  const varne::Modifiers mods = ui.modifiers();
  // Shift does not close the gate: it only changes what a key types.
  bool gate = false;
  // A closed gate also releases: if a text entry opens, a modifier goes down or the window loses
  // focus, the loop below ends the notes still held.
  if (!text_entry && !mods.alt && !mods.ctrl && !mods.command && !mods.mac_cmd) {
    if (settings.preset_keys && !view.sample_loading && view.page == 0) step_presets(step);
    gate = settings.trigger_keys && ui.window_focused();
  }

  const auto velocity = static_cast<std::uint8_t>(keys::clamp_velocity(settings.trigger_velocity));
  const std::uint8_t kit_channel = step.kit.midi_channel;
  // Channels 1 to 16 become 0 to 15, so 10 gives 9; a setting of 0 also plays on 0.
  const auto channel =
      static_cast<std::uint8_t>(kit_channel == 0 ? 0 : ((kit_channel - 1) & 15));
  for (std::size_t p = 0; p < kSounds; ++p) {
    // keys_down keeps a held key from sounding again when presses repeat.
    if (gate && !view.keys_down[p] && ui.key_pressed(kPadKeys[p])) {
      auto note = pad_key_note(step.kit.sounds[p].note, settings.trigger_play);
      // The pad is not marked as down, so no note-off follows a note that was not sent.
      if (!note) continue;
      view.keys_down[p] = true;
      // Stored because the pad's note can change while the key is held: pressed at 60 and changed
      // to 62, it must still end 60.
      view.held_notes[p] = *note;
      view.key_channels[p] = channel;
      step.viz.push_key(*note, true, velocity, channel);
    } else if (view.keys_down[p] && (!gate || ui.key_released(kPadKeys[p]))) {
      // The note-off goes where its note-on went.
      view.keys_down[p] = false;
      step.viz.push_key(view.held_notes[p].value_or(0), false, 0, view.key_channels[p]);
      view.held_notes[p].reset();
    }
  }
}

}  // namespace dobrix
