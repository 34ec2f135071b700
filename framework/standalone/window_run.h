#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/editor.h"
#include "framework/standalone/audio_controls.h"
#include "framework/standalone/audio_layer.h"
#include "framework/standalone/editor_context.h"
#include "framework/standalone/midi.h"
#include "framework/standalone/midi_layer.h"
#include "framework/standalone/runtime_lock.h"
#include "framework/standalone/transport.h"

namespace varne {
class ShellWindow;
}

namespace dobrix::varne_standalone::windowed {

// Everything the window needs from the started audio and MIDI sides and the editor.
struct WindowSetup {
  WindowSetup(midi::MidiController midi_controller, Transport clock)
      : midi(std::move(midi_controller)), transport(std::move(clock)) {}

  std::string plugin_name;
  std::unique_ptr<varne::Editor> editor;
  std::shared_ptr<InputControls> input;
  std::shared_ptr<OutputControls> output;
  midi::MidiController midi;
  bool has_inputs = false;
  std::uint16_t channels = 2;  // of the output stream
  std::shared_ptr<RuntimeLock> runtime;
  std::shared_ptr<midi::MidiQueue> midi_queue;
  std::shared_ptr<StateQueue> state_queue;
  Transport transport;
  std::optional<midi::MidiInputThread> midi_thread;  // stops when the window is gone
  std::vector<std::pair<std::uint16_t, std::uint16_t>> bus_layouts;  // (inputs, outputs)
  std::optional<std::filesystem::path> presets_dir;
  bool qwerty_keys = false;
  std::shared_ptr<AudioHost> audio_host;
  std::shared_ptr<MidiLayer> midi_layer;
  // Called once the window is built, before its event loop (tests close it from here).
  std::function<void(varne::ShellWindow&)> opened;
};

// Opens the window titled with the plug-in's name at the editor's size with the menu strip
// above, builds its handler, menus and editor context, and runs its event loop until it closes.
// False, with the reason in `error`, when no window can be made.
bool run_window(WindowSetup setup, std::string* error);

}  // namespace dobrix::varne_standalone::windowed
