#pragma once

// The kit's MIDI channel reaches the standalone's input filter through one process-wide hook. It
// runs on the audio thread, so it is a plain function pointer: installing and calling it neither
// locks nor allocates. The plug-in build never installs one.

#include <atomic>
#include <cstdint>
#include <optional>

namespace dobrix {

// None turns the filter off (every channel passes); otherwise the 0-based channel.
using ChannelFilterHook = void (*)(std::optional<uint8_t> channel);

// Replaces the hook; null removes it.
void set_channel_filter_hook(ChannelFilterHook hook);

// Hands a kit's `midi_channel` (0 all, n the n-th channel) to the hook, when one is installed.
void apply_kit_channel(uint8_t midi_channel);

// Set by the standalone program before the plug-in is made: a new instrument switches its kit's
// clock override on, since a standalone run has no host clock to follow.
inline std::atomic<bool> PREFER_INTERNAL_CLOCK{false};

}  // namespace dobrix
