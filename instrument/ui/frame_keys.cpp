/*
 * Turns the computer keyboard into pad notes and preset steps, once per call. play_computer_keys
 * first decides whether the keyboard is free, then handles preset steps, then walks the pads and
 * sends a note-on or note-off for each key whose state changed. The view's keys_down, held_notes
 * and key_channels persist between calls, so a note-off matches its note-on even if the kit or the
 * settings changed while the key was held.
 */
#include "instrument/ui/frame_keys.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/ui/ui_key.h"
#include "instrument/ui/frame_pages.h"
#include "instrument/ui/prefs/keys.h"
#include "instrument/ui/prefs/keys_cache.h"

namespace dobrix {
namespace {

constexpr std::array<varne::UiKey, kSounds> kPadKeys = {varne::UiKey::Num1, varne::UiKey::Num2,
                                                        varne::UiKey::Num3, varne::UiKey::Num4,
                                                        varne::UiKey::Num5, varne::UiKey::Num6};

// The note a pad's key plays, or none when the play mode would take it beyond the keyboard.
std::optional<std::uint8_t> pad_key_note(std::uint8_t note, keys::TriggerPlay play) {
  // A stored note above 127 counts as 127, so Normal returns a valid MIDI note and the two shifted
  // modes return none for it.
  note = std::min<std::uint8_t>(note, 127);
  switch (play) {
    case keys::TriggerPlay::Normal:
      return note;
    case keys::TriggerPlay::Ricochet:
      // 115 becomes 127, the highest MIDI note; 116 would become 128.
      if (note < 116) return static_cast<std::uint8_t>(note + 12);
      return std::nullopt;
    case keys::TriggerPlay::Reversed:
      // 103 becomes 127; 104 would become 128.
      if (note < 104) return static_cast<std::uint8_t>(note + 24);
      return std::nullopt;
  }
  return std::nullopt;
}

// A press of `key` and the character it types count once together.
bool pressed_or_typed(const varne::Ui& ui, varne::UiKey key, char typed) {
  return ui.key_pressed(key) || ui.typed_text().find(typed) != std::string::npos;
}

// The two keys are tested apart, so pressing both in one frame steps back and then forward, with
// the same time noted for each.
void step_presets(FrameStep& step) {
  const auto now = std::chrono::steady_clock::now();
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

// FRAME-KEYS SEAM: empty until these steps are built.
void prune_learn_target(FrameStep&) {}
void leave_sound_page(FrameStep&) {}
void release_idle_keys(FrameStep&) {}

void play_computer_keys(FrameStep& step) {
  View& view = step.view;
  const varne::Ui& ui = step.ui;
  const bool text_entry = view.typing.has_value() || view.keyboard_taken ||
                          view.macro_rename.has_value() || ui.wants_text_input();
  const keys::Keys settings = keys::get();
  const varne::Modifiers mods = ui.modifiers();
  // Shift does not close the gate: it only changes what a key types.
  bool gate = false;
  if (!text_entry && !mods.alt && !mods.ctrl && !mods.command && !mods.mac_cmd) {
    if (settings.preset_keys && !view.sample_loading && view.page == 0) step_presets(step);
    // Losing the window focus or turning the setting off closes the gate, and the loop below then
    // releases the notes still held.
    gate = settings.trigger_keys && ui.window_focused();
  }

  const auto velocity = static_cast<std::uint8_t>(keys::clamp_velocity(settings.trigger_velocity));
  const std::uint8_t kit_channel = step.kit.midi_channel;
  // Kit channels 1 to 16 become 0 to 15, so 10 is sent as 9; 0 is sent as 0.
  const auto channel =
      static_cast<std::uint8_t>(kit_channel == 0 ? 0 : ((kit_channel - 1) & 15));
  for (std::size_t p = 0; p < kSounds; ++p) {
    if (gate && !view.keys_down[p] && ui.key_pressed(kPadKeys[p])) {
      auto note = pad_key_note(step.kit.sounds[p].note, settings.trigger_play);
      // Leaving keys_down false here means that no note-off follows for a note that was never
      // started.
      if (!note) continue;
      view.keys_down[p] = true;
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
