#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "framework/core/editor.h"
#include "framework/standalone/audio_controls.h"
#include "framework/standalone/editor_context.h"
#include "framework/standalone/menu_model.h"
#include "framework/standalone/midi.h"
#include "framework/standalone/presets.h"
#include "framework/standalone/runtime_lock.h"
#include "framework/standalone/transport.h"
#include "framework/standalone/window_shell.h"
#include "framework/ui/gui/shell_handler.h"
#include "framework/ui/idle_clock.h"
#include "framework/ui/plugin_context.h"

namespace dobrix::varne_standalone::windowed {

// Whether the computer keyboard plays notes; the window's keys and the menus flip it.
using KeyboardSwitch = std::atomic<bool>;

// The window's own handler: it opens the editor in the area below the menu strip once that area
// is in the window, keeps the window and the editor the same size, and turns keys the editor
// left alone into notes and host commands (then offers them to the strip's accelerators).
class StandaloneHandler final : public varne::ShellHandler {
 public:
  explicit StandaloneHandler(Transport clock) : transport(std::move(clock)) {}

  varne::EventAnswer on_event(varne::ShellView& view, const varne::ShellEvent& event) override;
  void on_frame(varne::ShellView& view) override;

  std::shared_ptr<InputControls> input;
  std::shared_ptr<OutputControls> output;
  // The editor area and the editor's context, until the editor is open.
  std::optional<std::pair<varne::ShellView*, varne::PluginContext>> pending_open;
  bool center_child = false;
  varne::IdleClock idle_clock;
  std::unique_ptr<varne::Editor> plugin_editor;
  std::shared_ptr<ResizeRequest> resize_request;
  std::shared_ptr<RuntimeLock> runtime;
  std::shared_ptr<midi::MidiQueue> midi_queue;
  Transport transport;
  std::shared_ptr<KeyboardSwitch> keyboard_enabled;
  std::shared_ptr<presets::PresetController> preset_controller;
  std::optional<midi::MidiInputThread> midi_thread;
  Size last_size{0, 0};
  Size min_limit{1, 1};
  Size max_limit{0xFFFFFFFFu, 0xFFFFFFFFu};
  bool size_accepted = true;
  bool has_inputs = false;
  std::int8_t octave = 0;

  // The window, its editor area and menu strip views, and the menus whose accelerators get the
  // keys nothing else took.
  WindowShell* window = nullptr;
  varne::ShellView* area = nullptr;
  varne::ShellView* strip = nullptr;
  std::shared_ptr<menu::MenuModel> menus;

 private:
  void open_editor_when_ready();
  varne::EventAnswer on_key(const varne::KeyInput& key);
  void on_resized(const varne::Resized& event);
  // The strip across the top and the editor area below it.
  void lay_out(const varne::ShellView& content);
};

// A logical length from a physical one: divided by the scale (a scale of 0 or less leaves it as
// it is), rounded half away from zero and limited to 0..4294967295.
std::uint32_t logical_side(std::uint32_t physical, double scale);

}  // namespace dobrix::varne_standalone::windowed
