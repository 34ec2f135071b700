#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/standalone/audio_layer.h"

namespace dobrix::varne_standalone {

// Devices are named by text everywhere in the standalone: options, the settings file, the
// editor's settings page and the menus all pass names, never the layer's handles.

// The names of one direction's devices in the layer's order, and the default device's name.
// Devices whose name cannot be read are left out.
struct DeviceList {
  std::optional<std::string> default_name;
  std::vector<std::string> names;

  bool operator==(const DeviceList&) const = default;
};

// Buffer sizes and sample rates the editor offers to choose from.
inline constexpr std::uint32_t kBufferSizeCandidates[] = {32,   64,   128,  256, 512,
                                                          1024, 2048, 4096, 8192};
inline constexpr std::uint32_t kSampleRateCandidates[] = {44100, 48000,  88200,
                                                          96000, 176400, 192000};

// The process's real device layer (RtAudioLayer), made on first use and never destroyed.
std::shared_ptr<AudioHost> default_audio_host();

// The first device of the direction named exactly `query`; else the first whose lower-cased name
// contains the lower-cased query (full Unicode lower-casing). An empty query gives the
// direction's first device. None when nothing matches.
DevicePtr find_device(AudioHost& host, std::string_view query, Direction direction);

DeviceList enumerate_devices(AudioHost& host, Direction direction);
DeviceList list_output_devices(AudioHost& host);

// The listing of --list-devices: "Audio devices", then the outputs and the inputs under
// "Output:" and "Input:", one "  {name}" line each, the default marked " (default)". A sound
// server that does not answer is named on `err`, and the devices of the other back ends are
// listed with no default (a start would fail).
void list_devices(AudioHost& host, std::ostream& out, std::ostream& err);

// The buffer sizes the named output device (none: the default one) offers: none (the device's
// default) first, then the candidates its buffer range allows.
std::vector<std::optional<std::uint32_t>> supported_output_buffer_sizes(
    AudioHost& host, const std::optional<std::string>& device_name);

// The candidate sample rates the named output device (none: the default one) supports, with its
// default rate added, ascending. May be empty.
std::vector<std::uint32_t> supported_output_sample_rates(
    AudioHost& host, const std::optional<std::string>& device_name);

// The same for a device at hand (null: no device).
std::vector<std::optional<std::uint32_t>> output_buffer_sizes_of(const AudioDevice* device);
std::vector<std::uint32_t> output_sample_rates_of(const AudioDevice* device);

// Whether some supported output configuration has exactly that many channels.
bool device_supports_output_channels(const AudioDevice& device, std::uint16_t channels);

}  // namespace dobrix::varne_standalone
