#pragma once

// What the per-block event walk needs to know of an event before it dispatches it.

#include <cstdint>
#include <optional>

#include "framework/core/event.h"

namespace dobrix {

// The 0-based channel of an event the kit's MIDI channel filters: the MIDI 1.0 channel messages
// and the MIDI 2.0 poly pressure, control change, channel pressure and program change.
std::optional<uint8_t> filtered_channel(const varne::EventBody& body);

// False when a MIDI event names a channel above 15, or a note or controller above 127: such
// values would index past the engine's fixed tables.
bool within_midi_range(const varne::EventBody& body);

}  // namespace dobrix
