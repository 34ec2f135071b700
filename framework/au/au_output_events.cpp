/*
 * Reads a block's output list for the host as numbered MIDI 1.0 messages, system-exclusive
 * messages or Universal MIDI Packets. Each reader pairs a count with a positional lookup, and both
 * apply the same test to an event, so the numbers run from 0 to count - 1 without gaps. The
 * lookups share one walk over the list, which resumes from a caller-owned cursor. A cursor has to
 * be dropped when the list changes.
 */
#include "framework/au/au_output_events.h"

#include <limits>
#include <variant>

#include "framework/core/midi_convert.h"
#include "framework/core/ump.h"

namespace varne::au {

namespace {

// Joins several lambdas into one overload set, so that std::visit picks the handler by event kind;
// a generic lambda catches the kinds without a handler of their own.
template <class... F>
struct AuOutVisitor : F... {
  using F::operator()...;
};
// Spelled out: clang before 17 deduces no template arguments of an aggregate by itself.
template <class... F>
AuOutVisitor(F...) -> AuOutVisitor<F...>;

// Status (with channel), data 1 and data 2 of a MIDI 1.0 kind; group in the fourth byte.
std::optional<std::array<std::uint8_t, 4>> midi1_bytes(const EventBody& body) {
  using Bytes = std::optional<std::array<std::uint8_t, 4>>;
  // The mask keeps an out-of-range channel from spilling into the message kind: kind 0x90 with
  // channel 3 gives 0x93.
  auto status = [](std::uint8_t kind, std::uint8_t channel) {
    return static_cast<std::uint8_t>(kind | (channel & 0x0F));
  };
  auto seven = [](std::uint32_t v) { return static_cast<std::uint8_t>(v & 0x7F); };
  return std::visit(
      AuOutVisitor{
          [&](const NoteOn& e) -> Bytes {
            return std::array{status(0x90, e.channel), seven(e.note), seven(e.velocity), e.group};
          },
          [&](const NoteOff& e) -> Bytes {
            return std::array{status(0x80, e.channel), seven(e.note), seven(e.velocity), e.group};
          },
          [&](const PolyPressure& e) -> Bytes {
            return std::array{status(0xA0, e.channel), seven(e.note), seven(e.pressure), e.group};
          },
          [&](const ControlChange& e) -> Bytes {
            return std::array{status(0xB0, e.channel), seven(e.controller), seven(e.value),
                              e.group};
          },
          [&](const ChannelPressure& e) -> Bytes {
            return std::array<std::uint8_t, 4>{status(0xD0, e.channel), seven(e.pressure), 0,
                                               e.group};
          },
          [&](const ProgramChange& e) -> Bytes {
            return std::array<std::uint8_t, 4>{status(0xC0, e.channel), seven(e.program), 0,
                                               e.group};
          },
          [&](const PitchBend& e) -> Bytes {
            // The low seven bits go first, then the high seven: 8192 becomes data bytes 0 and 64.
            return std::array{status(0xE0, e.channel), seven(e.value), seven(e.value >> 7),
                              e.group};
          },
          [](const auto&) -> Bytes { return std::nullopt; },
      },
      body);
}

// A MIDI 1.0 kind as it stands, a MIDI 2.0 kind down-converted.
std::optional<std::array<std::uint8_t, 4>> as_midi1(const EventBody& body) {
  if (auto bytes = midi1_bytes(body)) return bytes;
  if (auto down = midi::downconvert_to_midi1(body)) return midi1_bytes(*down);
  return std::nullopt;
}

// This is the weight of an event in packet numbering. It has to agree with what au_ump_packet_at
// can produce, since that function dereferences its encoded packet without a check.
std::uint32_t packets_of(const EventList& list, const Event& event, std::uint32_t protocol) {
  if (const auto bytes = list.sysex_bytes(event)) {
    return static_cast<std::uint32_t>(ump::sysex7_packet_count(bytes->size()));
  }
  if (std::holds_alternative<SysEx>(event.body)) return 0;  // outside the pool: never read
  return try_encode_au_ump(event.body, protocol) ? 1 : 0;
}

// The event holding item `n` when each event holds `weight(event)` items, walking on from the
// cursor when it lies at or before `n`; the item's position inside the event goes to `within`.
template <class Weight>
std::optional<std::size_t> locate(const EventList& list, std::uint32_t protocol, std::uint32_t n,
                                  OutputCursor& cursor, Weight weight, std::size_t& within) {
  // With weights 1, 0 and 3, n = 2 passes the first two events and stops at the third with first =
  // 1 and within = 1. Asking for n = 3 next resumes at that event and gives within = 2, while n =
  // 0 lies before the cursor and starts the walk again.
  std::size_t first = 0;
  std::size_t index = 0;
  // Packet counts can differ by protocol, so a cursor from another protocol is not used. The MIDI
  // and system-exclusive readers both pass 0 here, so this test cannot tell them apart: each
  // reader needs a cursor of its own.
  if (cursor.valid && cursor.protocol == protocol && cursor.first <= n &&
      cursor.index < list.events.size()) {
    first = cursor.first;
    index = cursor.index;
  }
  for (; index < list.events.size(); ++index) {
    const std::size_t items = weight(list.events[index]);
    if (n < first + items) {
      cursor = OutputCursor{protocol, first, index, true};
      within = n - first;
      return index;
    }
    first += items;
  }
  // The cursor is left as it was, so a number past the end does not spoil the next lookup.
  return std::nullopt;
}

std::uint32_t capped(std::size_t n) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

std::optional<AuMidiEvent> try_encode_au_midi(const Event& event) {
  const auto bytes = as_midi1(event.body);
  if (!bytes) return std::nullopt;
  AuMidiEvent record{};
  record.offset = event.sample_offset;
  record.status = (*bytes)[0];
  record.data1 = (*bytes)[1];
  record.data2 = (*bytes)[2];
  return record;
}

std::optional<UmpWords> try_encode_au_ump(const EventBody& body, std::uint32_t protocol) {
  if (protocol == 1) {
    const auto bytes = as_midi1(body);
    if (!bytes) return std::nullopt;
    const auto [status, data1, data2, group] = *bytes;
    // Type 2 goes in the top four bits, then group, status and the two data bytes: a note-on for
    // note 60 at velocity 100, channel 0 and group 0, is 0x20903C64.
    return UmpWords{{0x20000000u | std::uint32_t(group & 0xF) << 24 | std::uint32_t(status) << 16 |
                         std::uint32_t(data1) << 8 | data2,
                     0, 0, 0},
                    1};
  }
  std::optional<ump::Words> words = ump::encode_ump_channel_voice_2(body);
  // A body that does not encode directly gets a second try after conversion to its MIDI 2.0 kind.
  if (!words) {
    if (const auto up = midi::upconvert_to_midi2(body)) words = ump::encode_ump_channel_voice_2(*up);
  }
  if (!words) return std::nullopt;
  return UmpWords{*words, 2};
}

std::uint32_t au_midi_count(const EventList& list) {
  std::size_t n = 0;
  for (const Event& event : list.events) n += as_midi1(event.body) ? 1 : 0;
  return capped(n);
}

std::optional<AuMidiEvent> au_midi_at(const EventList& list, std::uint32_t n,
                                      OutputCursor& cursor) {
  std::size_t within = 0;
  // Events without a MIDI 1.0 form weigh 0, so the walk steps over them and they take no number.
  const auto index = locate(
      list, 0, n, cursor, [](const Event& e) { return as_midi1(e.body) ? 1u : 0u; }, within);
  if (!index) return std::nullopt;
  return try_encode_au_midi(list.events[*index]);
}

std::uint32_t au_sysex_count(const EventList& list) {
  std::size_t n = 0;
  for (const Event& event : list.events) n += list.sysex_bytes(event) ? 1 : 0;
  return capped(n);
}

std::optional<SysexOut> au_sysex_at(const EventList& list, std::uint32_t n, OutputCursor& cursor) {
  std::size_t within = 0;
  const auto index = locate(
      list, 0, n, cursor, [&](const Event& e) { return list.sysex_bytes(e) ? 1u : 0u; }, within);
  if (!index) return std::nullopt;
  const Event& event = list.events[*index];
  const auto bytes = *list.sysex_bytes(event);
  // The answer carries a pointer rather than a copy, so it may be used only while the list's bytes
  // stay in place.
  return SysexOut{event.sample_offset, bytes.data(), static_cast<std::uint32_t>(bytes.size())};
}

std::uint32_t au_ump_packet_count(const EventList& list, std::uint32_t protocol) {
  std::size_t n = 0;
  for (const Event& event : list.events) n += packets_of(list, event, protocol);
  return capped(n);
}

std::optional<AuUmpOutput> au_ump_packet_at(const EventList& list, std::uint32_t protocol,
                                            std::uint32_t n, OutputCursor& cursor) {
  std::size_t within = 0;
  const auto index = locate(
      list, protocol, n, cursor,
      [&](const Event& e) { return packets_of(list, e, protocol); }, within);
  if (!index) return std::nullopt;
  const Event& event = list.events[*index];
  AuUmpOutput out{};
  out.offset = event.sample_offset;
  if (const auto bytes = list.sysex_bytes(event)) {
    // A long message spans several numbers, and within selects the packet: 14 bytes take three
    // packets, 0 to 2. The lookup keeps within below the packet count. The group is always 0.
    const auto packet = ump::encode_sysex7_packet(0, *bytes, within);
    out.word_count = 2;
    out.words[0] = (*packet)[0];
    out.words[1] = (*packet)[1];
    return out;
  }
  const auto packet = try_encode_au_ump(event.body, protocol);
  out.word_count = packet->count;
  for (std::size_t i = 0; i < 4; ++i) out.words[i] = packet->words[i];
  return out;
}

}  // namespace varne::au
