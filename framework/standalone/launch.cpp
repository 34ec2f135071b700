/*
 * Gathers a run's arguments and environment, and picks its device layers, falling back to the
 * system's.
 */
#include "framework/standalone/launch.h"

#include "framework/standalone/devices.h"
#include "framework/standalone/midi.h"

namespace dobrix::varne_standalone {

std::shared_ptr<AudioHost> Layers::audio_host() const {
  return audio ? audio : default_audio_host();
}

std::shared_ptr<MidiLayer> Layers::midi_layer() const {
  return midi ? midi : midi::default_midi_layer();
}

// Leaves `layers` unset, so the defaults are asked for only when an accessor is called.
Launch Launch::from_process(int argc, const char* const* argv) {
  Launch launch;
  for (int i = 1; i < argc; ++i) launch.args.emplace_back(argv[i]);
  launch.env = cli::process_environment();
  return launch;
}

}  // namespace dobrix::varne_standalone
