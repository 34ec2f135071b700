#pragma once

#include <iostream>
#include <optional>
#include <vector>

#include "framework/core/bus_layout.h"
#include "framework/core/plugin_export.h"
#include "framework/standalone/defaults.h"
#include "framework/standalone/devices.h"
#include "framework/standalone/end_on_signal.h"
#include "framework/standalone/headless.h"
#include "framework/standalone/launch.h"
#include "framework/standalone/midi.h"
#include "framework/standalone/options.h"
#include "framework/standalone/presets.h"
#include "framework/standalone/verbose.h"
#include "framework/standalone/windowed.h"

namespace dobrix::varne_standalone {

// What a run does; only the first mode the options ask for runs.
enum class Mode { ListDevices, ListMidi, ListPresets, ListBusLayouts, Headless, Window };

Mode first_mode(const cli::Options& options);

// Each launch switch: the option when given, else the author's default, else unset.
void settle_launch_switches(cli::Options& options, const Defaults& defaults);

// Reads the options. After an option error it prints the error and the hint and ends the process
// with status 2; after the help option (usage already printed) it answers none. With -v it names
// each variable it left out.
std::optional<cli::Options> parse_or_exit(const Launch& launch);

// "{index}: {inputs} in / {outputs} out" per layout.
void list_bus_layouts(const std::vector<varne::BusLayout>& layouts, std::ostream& out);

// The standalone host's entry: options, the verbose flag and the launch switches, then exactly
// one mode. Returns when the mode ends; a headless run never returns.
template <varne::PluginExport Runtime>
void run_with(Defaults defaults, const Launch& launch) {
  std::optional<cli::Options> parsed = parse_or_exit(launch);
  if (!parsed) return;
  cli::Options& options = *parsed;
  // Before any thread of the host exists: they read it without synchronising.
  cli::set_verbose(options.verbose);
  settle_launch_switches(options, defaults);
  // A signal from here on still closes whatever JACK client the run has opened by then.
  end_on_signals();

  switch (first_mode(options)) {
    case Mode::ListDevices:
      list_devices(*launch.layers.audio_host(), std::cout, std::cerr);
      return;
    case Mode::ListMidi:
      midi::list_midi(*launch.layers.midi_layer(), std::cout, std::cerr);
      return;
    case Mode::ListPresets:
      presets::print_list(Runtime::info_static(), options.presets_dir);
      return;
    case Mode::ListBusLayouts:
      list_bus_layouts(Runtime::bus_layouts_static(), std::cout);
      return;
    case Mode::Headless:
      headless::run<Runtime>(options, launch.layers);
    case Mode::Window:
      windowed::run<Runtime>(options, launch.layers);
      return;
  }
}

}  // namespace dobrix::varne_standalone
