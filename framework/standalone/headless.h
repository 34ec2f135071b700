#pragma once

#include <unistd.h>

#include <iostream>

#include "framework/core/plugin_export.h"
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
  midi::MidiInputThread midi;
};

// Prints the status lines that close the start of a headless run, when verbose.
void report_started(const cli::Options& options, std::string_view plugin_name);

// Starts audio, then MIDI input, and reports. When the audio start-up fails it prints the error
// and ends the process with status 1; MIDI input is then not started.
template <varne::PluginExport Runtime>
Running start(const cli::Options& options, const Layers& layers) {
  std::cerr << "Error: audio output is not part of this build yet\n";
  exit_process(1);
  const varne::PluginInfo info = Runtime::info_static();
  Running running{midi::MidiInputThread::start(options, info.midi_inputs, midi::make_midi_queue(),
                                               layers.midi_layer())};
  midi::install_global(running.midi.controller());
  report_started(options, info.name);
  return running;
}

// Starts, then sleeps for ever; an interrupt signal ends the process by its default action.
template <varne::PluginExport Runtime>
[[noreturn]] void run(const cli::Options& options, const Layers& layers) {
  Running running = start<Runtime>(options, layers);
  for (;;) pause();
}

}  // namespace dobrix::varne_standalone::headless
