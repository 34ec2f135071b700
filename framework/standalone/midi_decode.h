#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "framework/core/midi_decode.h"

namespace dobrix::varne_standalone::midi {

// The decoder lives with the framework core, which the Audio Unit block shares.
using varne::midi::decode_midi;

// Whether the channel filter (a channel 0..15, or 255 for all) lets the message through. Only
// channel messages are filtered; the rest pass, to be dropped by the decoder.
bool passes_filter(std::span<const std::uint8_t> bytes, std::uint8_t filter);

}  // namespace dobrix::varne_standalone::midi
