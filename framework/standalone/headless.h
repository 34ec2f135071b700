#pragma once

#include <iostream>

#include "framework/core/plugin_export.h"
#include "framework/standalone/audio.h"
#include "framework/standalone/end_on_signal.h"
#include "framework/standalone/exit_process.h"
#include "framework/standalone/launch.h"
#include "framework/standalone/midi.h"
#include "framework/standalone/options.h"
#include "framework/standalone/verbose.h"

// The audio-only run: the plug-in plays from MIDI input through the audio device, with no window,
// until the process is interrupted.
namespace dobrix::varne_standalone::headless {

// What a headless run keeps alive while the main thread sleeps.
struct Running {
  audio::AudioHandles handles;
  midi::MidiInputThread midi_thread;
};

// Prints the status lines that close the start of a headless run, when verbose.
void report_started(const cli::Options& options, std::string_view plugin_name);

// Starts audio, then MIDI input, and reports. When the audio start-up fails it prints the error
// and ends the process with status 1 (exit_failed_start); MIDI input is then not started.
template <varne::PluginExport Runtime>
Running start(const cli::Options& options, const Layers& layers) {
  Fallible<audio::AudioHandles> started = audio::start_audio<Runtime>(options, layers.audio_host());
  if (!started) exit_failed_start(started.error());
  audio::AudioHandles handles = std::move(started).value();
  const varne::PluginInfo info = Runtime::info_static();
  midi::MidiInputThread midi_thread = midi::MidiInputThread::start(
      options, info.midi_inputs, handles.midi_queue, layers.midi_layer());
  midi::install_global(midi_thread.controller());
  report_started(options, info.name);
  return Running{std::move(handles), std::move(midi_thread)};
}

// Starts, then sleeps until an interrupt or termination signal, which ends the process as its
// default action would, once the JACK clients are closed.
template <varne::PluginExport Runtime>
[[noreturn]] void run(const cli::Options& options, const Layers& layers) {
  end_on_signals();
  Running running = start<Runtime>(options, layers);
  sleep_until_the_end();
}

}  // namespace dobrix::varne_standalone::headless
