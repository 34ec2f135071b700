#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace varne {

enum class ChannelKind : std::uint8_t { Mono = 0, Stereo = 1, Explicit = 2 };

// One bus: its channels (mono 1, stereo 2, else `count`) and its static name.
struct BusConfig {
  ChannelKind kind = ChannelKind::Stereo;
  std::uint32_t count = 0;  // channels of an Explicit bus
  std::string_view name;
  bool is_optional = false;

  std::uint32_t channels() const;
  bool operator==(const BusConfig&) const = default;
};

// One arrangement of buses that a plug-in accepts.
struct BusLayout {
  std::vector<BusConfig> inputs;
  std::vector<BusConfig> outputs;

  // This layout with one more output bus.
  BusLayout with_output(std::string_view name, ChannelKind kind, std::uint32_t count = 0) const;
  std::uint32_t total_input_channels() const;
  std::uint32_t total_output_channels() const;

  bool operator==(const BusLayout&) const = default;
};

}  // namespace varne
