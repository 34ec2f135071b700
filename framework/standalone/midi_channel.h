#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dobrix::varne_standalone::midi {

// Which MIDI channel the input listens to: every channel, or one (channel 1 is 0).
struct MidiChannel {
  bool omni = true;
  std::uint8_t channel = 0;  // 0..15 when not omni

  static MidiChannel Omni() { return {true, 0}; }
  static MidiChannel Channel(std::uint8_t channel) { return {false, channel}; }

  // " OMNI ", "all", "16", "+1" (channel 1); none for anything else, "0" and "17" included.
  static std::optional<MidiChannel> parse(std::string_view text);

  // "Omni" or "Channel(0)" for channel 1.
  std::string debug_text() const;

  bool operator==(const MidiChannel&) const = default;
};

// The value of the channel filter cell: the channel, or 255 for every channel.
inline constexpr std::uint8_t kOmniFilter = 255;

}  // namespace dobrix::varne_standalone::midi
