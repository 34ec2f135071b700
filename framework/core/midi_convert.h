#pragma once

#include <optional>

#include "framework/core/event.h"

namespace varne::midi {

// The MIDI 2.0 form of a MIDI 1.0 event, values scaled up by the MIDI 2.0 min-centre-max rule;
// none for any other kind. A note-on of velocity 0 becomes a note-off of velocity 0x8000.
std::optional<EventBody> upconvert_to_midi2(const EventBody& body);

// The MIDI 1.0 form of a MIDI 2.0 event, values shifted down to their MIDI 1.0 width; none where
// MIDI 1.0 has no such message. A note-on never becomes velocity 0 (a note-off).
std::optional<EventBody> downconvert_to_midi1(const EventBody& body);

}  // namespace varne::midi
