#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dobrix::varne_standalone::cli {

// The standalone's settings from its command line and environment, one field per option in the
// order the options are read. Valued options stay unset when neither source gives them; device
// names, channel and MIDI-channel specifications and the preset selector are kept as typed and
// parsed by the code that acts on them.
struct Options {
  bool help = false;
  bool headless = false;
  bool list_devices = false;
  bool list_midi = false;
  bool qwerty_keys = false;
  bool verbose = false;
  std::optional<std::string> output;
  std::optional<std::string> input;
  std::optional<std::string> output_channels;
  std::optional<std::string> input_channels;
  std::optional<bool> input_enabled;
  std::optional<bool> output_enabled;
  std::optional<std::uint32_t> sample_rate;
  std::optional<std::uint32_t> buffer;
  std::optional<std::size_t> bus_layout;
  bool list_bus_layouts = false;
  std::vector<std::string> midi_input;
  std::optional<std::string> midi_channel;
  std::optional<double> bpm;
  std::optional<std::filesystem::path> state;
  std::optional<std::string> preset;
  bool list_presets = false;
  std::optional<std::filesystem::path> presets_dir;
  // The variables set to a value that could not be read, and so left out: one line each, for -v.
  std::vector<std::string> ignored_variables;

  bool operator==(const Options&) const = default;
};

}  // namespace dobrix::varne_standalone::cli
