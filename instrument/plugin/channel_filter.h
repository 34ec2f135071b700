#pragma once

// The kit's MIDI channel reaches the standalone's input filter through the standalone link. It
// runs on the audio thread: reaching the link is one atomic load, and the filter neither locks
// nor allocates. The plug-in build has no link.

#include <atomic>
#include <cstdint>
#include <optional>

namespace dobrix {

// The filter a kit's `midi_channel` asks for: none (every channel) for 0, else channel n − 1,
// at most 15.
std::optional<uint8_t> kit_channel_filter(uint8_t midi_channel);

// Hands a kit's `midi_channel` to the standalone's filter, when a link is installed.
void apply_kit_channel(uint8_t midi_channel);

// Set by the standalone program before the plug-in is made: a new instrument switches its kit's
// clock override on, since a standalone run has no host clock to follow.
inline std::atomic<bool> PREFER_INTERNAL_CLOCK{false};

}  // namespace dobrix
