#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/params/param_range.h"
#include "framework/params/param_unit.h"

namespace varne {

// A MIDI message that drives a parameter directly.
struct MidiBinding {
  enum class Kind : std::uint8_t {
    ControlChange = 0,
    PitchBend = 1,
    ChannelPressure = 2,
    ProgramChange = 3
  };
  Kind kind = Kind::ControlChange;
  std::uint8_t controller = 0;  // for ControlChange only
  bool operator==(const MidiBinding&) const = default;
};

// One parameter's description, as hosts and editors see it. Plain data.
struct ParamInfo {
  // Set on every parameter of an instrument; no host of ours tests it.
  static constexpr std::uint32_t AUTOMATABLE = 0x1;
  // The first parameter with this flag is the one a host shows as its bypass switch.
  static constexpr std::uint32_t BYPASS = 0x8;
  // A change of this parameter splits the block, so that it takes effect at its exact frame.
  static constexpr std::uint32_t SAMPLE_ACCURATE = 0x10;

  std::uint32_t id = 0;
  std::string name;
  std::string short_name;
  std::string group;
  ParamRange range = ParamRange::Linear{0.0, 1.0};
  double default_value = 0.0;
  std::uint32_t flags = 0;
  std::optional<std::uint8_t> midi_channel;  // none: any channel
  std::optional<MidiBinding> midi_binding;
  bool stepped = false;  // shown as a whole number
  ParamUnit unit = ParamUnit::None;

  bool operator==(const ParamInfo&) const = default;
};

}  // namespace varne
