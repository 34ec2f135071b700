#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "framework/au/au_abi.h"
#include "framework/core/event.h"
#include "framework/core/event_list.h"

namespace varne::au {

// The MIDI 1.0 message of an output event (MIDI 2.0 kinds down-converted first), its offset the
// event's; none for a kind that has no MIDI 1.0 channel message.
std::optional<AuMidiEvent> try_encode_au_midi(const Event& event);

// One Universal MIDI Packet: `count` of the words are used.
struct UmpWords {
  std::array<std::uint32_t, 4> words{};
  std::uint8_t count = 0;
  bool operator==(const UmpWords&) const = default;
};

// The packet of an output event for a host that speaks `protocol`: 1 the MIDI 1.0 protocol (a
// one-word MIDI 1.0 channel-voice packet), anything else MIDI 2.0 (two words).
std::optional<UmpWords> try_encode_au_ump(const EventBody& body, std::uint32_t protocol);

// Where the last answer of a positional reader was found, so that reading in order costs one
// step per answer rather than a walk from the first event. Valid for one block's output list.
struct OutputCursor {
  std::uint32_t protocol = 0;
  std::size_t first = 0;  // number (message or packet) of the first answer held by `index`
  std::size_t index = 0;  // event index
  bool valid = false;
};

// Output MIDI messages: the events that encode, counted, and the n-th of them.
std::uint32_t au_midi_count(const EventList& list);
std::optional<AuMidiEvent> au_midi_at(const EventList& list, std::uint32_t n, OutputCursor& cursor);

// Output system-exclusive messages: counted, and the n-th one's offset and bytes.
std::uint32_t au_sysex_count(const EventList& list);
struct SysexOut {
  std::uint32_t offset = 0;
  const std::uint8_t* bytes = nullptr;
  std::uint32_t length = 0;
};
std::optional<SysexOut> au_sysex_at(const EventList& list, std::uint32_t n, OutputCursor& cursor);

// Output packets: a system-exclusive message of L bytes takes ceil(L / 6) 7-bit packets (one for
// an empty message), any other event one when it encodes.
std::uint32_t au_ump_packet_count(const EventList& list, std::uint32_t protocol);
std::optional<AuUmpOutput> au_ump_packet_at(const EventList& list, std::uint32_t protocol,
                                            std::uint32_t n, OutputCursor& cursor);

}  // namespace varne::au
