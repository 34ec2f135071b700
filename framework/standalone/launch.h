#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/standalone/audio_layer.h"
#include "framework/standalone/cli.h"
#include "framework/standalone/midi_layer.h"

namespace dobrix::varne_standalone {

// The device layers a run uses. Unset means the system's own, made only when a mode needs it, so
// that the listing modes that need no devices never touch them.
struct Layers {
  std::shared_ptr<AudioHost> audio;
  std::shared_ptr<MidiLayer> midi;

  std::shared_ptr<AudioHost> audio_host() const;
  std::shared_ptr<MidiLayer> midi_layer() const;
};

// What a run reads from outside the program: the arguments, the environment and the devices.
// Tests hand in their own.
struct Launch {
  std::vector<std::string> args;  // without the program name
  cli::EnvLookup env;
  Layers layers;

  // The process's own arguments and environment, and the system's device layers.
  static Launch from_process(int argc, const char* const* argv);
};

}  // namespace dobrix::varne_standalone
