#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/standalone/devices.h"

namespace dobrix::varne_standalone {

// What one output device offers the editor to choose from.
struct OutputCapabilities {
  std::optional<std::string> device;  // none: the default output device
  std::vector<std::uint32_t> sample_rates;
  std::vector<std::optional<std::uint32_t>> buffer_sizes;
  std::uint16_t channels = 0;  // of its default output configuration; 0 when unreadable

  bool operator==(const OutputCapabilities&) const = default;
};

// One look at the devices: the audio outputs with their default and capabilities, the audio
// inputs and the MIDI sources.
struct DeviceSnapshot {
  DeviceList outputs;
  std::vector<std::string> inputs;
  std::vector<OutputCapabilities> capabilities;  // the default device first, then by name
  std::vector<std::string> midi_sources;
  bool warm = false;  // filled once

  bool operator==(const DeviceSnapshot&) const = default;
};

}  // namespace dobrix::varne_standalone
