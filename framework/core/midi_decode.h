#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "framework/core/event.h"

namespace varne::midi {

// The first MIDI 1.0 channel message of the bytes as an event body (group 0); none for an empty
// or short message, a data byte first (running status) and system messages. Data bytes are kept
// as received except pitch bend's, whose high bits are masked to build its 14-bit value; callers
// that must not pass wide data bytes on mask them first. Never allocates.
std::optional<EventBody> decode_midi(std::span<const std::uint8_t> bytes);

}  // namespace varne::midi
