/*
 * Starts audio, then MIDI on the queue audio created, then builds the editor and hands everything
 * to the window run. The audio handles stay owned here for the whole window run, while the MIDI
 * thread moves into the window setup. Without an editor, both are released and the headless run
 * takes over with the same options and layers. A failed audio start or window opening ends in
 * `exit_failed_start`.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/plugin_export.h"
#include "framework/standalone/audio.h"
#include "framework/standalone/controller_controls.h"
#include "framework/standalone/exit_process.h"
#include "framework/standalone/headless.h"
#include "framework/standalone/launch.h"
#include "framework/standalone/midi.h"
#include "framework/standalone/options.h"
#include "framework/standalone/verbose.h"
#include "framework/standalone/window_run.h"

namespace varne {
class ShellWindow;
}

// The default run: audio and MIDI started, the plug-in's editor in a window with the menu strip,
// until the window closes.
namespace dobrix::varne_standalone::windowed {

// The parameter type an editor builder takes.
template <class Builder>
struct BuilderParams;
// Matches only a std::function taking one shared_ptr; the primary template has no body, so another
// builder shape fails to compile.
template <class R, class P>
struct BuilderParams<std::function<R(std::shared_ptr<P>)>> {
  using type = P;
};

// Each plug-in bus layout as (input channels, output channels), saturated at 65535.
std::vector<std::pair<std::uint16_t, std::uint16_t>> layout_pairs(
    const std::vector<varne::BusLayout>& layouts);

// "Plugin: {name}" and "Category: {kind}", when verbose.
void report_plugin(const varne::PluginInfo& info);

template <varne::PluginExport Runtime>
void run(const cli::Options& options, const Layers& layers,
         std::function<void(varne::ShellWindow&)> opened = {}) {
  const varne::PluginInfo info = Runtime::info_static();
  report_plugin(info);

  auto started = audio::start_audio<Runtime>(options, layers.audio_host());
  if (!started) exit_failed_start(started.error());
  // An optional, so that the handles can be released at a chosen point: before the headless run,
  // or after the window closes.
  std::optional<audio::AudioHandles> handles(std::move(started).value());

  std::optional<midi::MidiInputThread> midi_thread;
  midi_thread.emplace(midi::MidiInputThread::start(options, info.midi_inputs, handles->midi_queue,
                                                   layers.midi_layer()));
  midi::install_global(midi_thread->controller());

  using Builder = typename decltype(Runtime::editor_builder())::value_type;
  using EditorParams = typename BuilderParams<Builder>::type;
  std::optional<Builder> builder;
  std::shared_ptr<varne::Params> params;
  std::vector<varne::BusLayout> layouts;
  {
    // The runtime lock covers only this block, so the editor is built after its release. If the
    // guard is not ok, `params` stays null and the run takes the headless path.
    auto guard = handles->runtime->lock();
    builder = Runtime::editor_builder();
    if (guard.ok()) {
      params = (*guard)->params();
      layouts = (*guard)->bus_layouts();
    }
  }
  std::unique_ptr<varne::Editor> editor;
  // The cast is unchecked: the runtime's parameters must really be of the type named in the
  // builder's signature.
  if (builder && params) editor = (*builder)(std::static_pointer_cast<EditorParams>(params));
  if (!editor) {
    std::cerr << "Plugin returned no editor - falling back to headless mode.\n";
    // Both optionals are empty from here on and the code below dereferences them, so this branch
    // relies on `headless::run` not returning.
    handles.reset();
    midi_thread.reset();
    headless::run<Runtime>(options, layers);
  }

  WindowSetup setup(midi_thread->controller(), handles->transport);
  setup.plugin_name = info.name;
  setup.editor = std::move(editor);
  setup.input = std::make_shared<InputControllerControls>(handles->input);
  setup.output = std::make_shared<OutputControllerControls>(handles->output);
  setup.has_inputs = handles->has_inputs;
  setup.channels = handles->channels;
  setup.runtime = handles->runtime;
  setup.midi_queue = handles->midi_queue;
  setup.state_queue = handles->state_queue;
  // The controller was read above, before this move. Moving leaves the optional engaged, hence the
  // reset after it.
  setup.midi_thread.emplace(std::move(*midi_thread));
  midi_thread.reset();
  setup.bus_layouts = layout_pairs(layouts);
  setup.presets_dir = options.presets_dir;
  setup.qwerty_keys = options.qwerty_keys;
  setup.audio_host = layers.audio_host();
  setup.midi_layer = layers.midi_layer();
  setup.opened = std::move(opened);

  std::string error;
  if (!run_window(std::move(setup), &error)) {
    exit_failed_start("could not open the window: " + error);
  }
  handles.reset();
  if (cli::is_verbose()) std::cerr << "Goodbye!\n";
}

}  // namespace dobrix::varne_standalone::windowed
