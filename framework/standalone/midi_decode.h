#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "framework/core/event.h"

namespace dobrix::varne_standalone::midi {

// The first MIDI 1.0 channel message of the bytes as an event body (group 0); none for an empty
// or short message, a data byte first (running status) and system messages. Data bytes are kept
// as received except pitch bend's, whose high bits are masked to build its 14-bit value; the
// instrument ignores out-of-range notes and controllers itself. Never allocates.
std::optional<varne::EventBody> decode_midi(std::span<const std::uint8_t> bytes);

// Whether the channel filter (a channel 0..15, or 255 for all) lets the message through. Only
// channel messages are filtered; the rest pass, to be dropped by the decoder.
bool passes_filter(std::span<const std::uint8_t> bytes, std::uint8_t filter);

}  // namespace dobrix::varne_standalone::midi
