/*
 * Checks how a block's output events become what an AU host reads: MIDI 1.0 records, system
 * exclusive messages and Universal MIDI Packets. The first two tests encode single events from
 * tables of cases. The last one walks a whole event list by index through cursors, which remember
 * a position between calls but must give the same answer whatever order the indexes come in.
 */
#include "framework/au/au_output_events.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/core/ump.h"

namespace varne::au {
namespace {

struct AuMidiOut {
  std::uint8_t status, data1, data2;
  bool operator==(const AuMidiOut&) const = default;
};

// Wraps the body in an event at offset 9 to check that the offset survives the encoding. Bodies
// without a MIDI 1.0 form give nullopt.
std::optional<AuMidiOut> midi_of(const EventBody& body) {
  const auto record = try_encode_au_midi(Event{body, 9, 0});
  if (!record) return std::nullopt;
  EXPECT_EQ(record->offset, 9u);
  return AuMidiOut{record->status, record->data1, record->data2};
}

TEST(AuOutputEvents, MidiMessagesOfEventKinds) {
  struct Case {
    const char* what;
    EventBody body;
    std::optional<AuMidiOut> expected;
  };
  // The status is the message kind plus the channel: 0x90 + 2 = 0x92. A bend is split into seven
  // low and seven high bits, so 8192 gives 0x00 and 0x40. The 16-bit velocity 0x8000 keeps its top
  // seven bits, which is 64.
  const std::vector<Case> cases = {
      {"note on", NoteOn{0, 2, 60, 100}, AuMidiOut{0x92, 60, 100}},
      {"note off", NoteOff{0, 15, 60, 0}, AuMidiOut{0x8F, 60, 0}},
      {"poly pressure", PolyPressure{0, 1, 40, 7}, AuMidiOut{0xA1, 40, 7}},
      {"controller", ControlChange{0, 0, 74, 127}, AuMidiOut{0xB0, 74, 127}},
      {"channel pressure", ChannelPressure{0, 4, 90}, AuMidiOut{0xD4, 90, 0}},
      {"program", ProgramChange{0, 5, 3}, AuMidiOut{0xC5, 3, 0}},
      {"bend centre", PitchBend{8192, 0, 3}, AuMidiOut{0xE3, 0x00, 0x40}},
      {"bend top", PitchBend{16383, 0, 0}, AuMidiOut{0xE0, 0x7F, 0x7F}},
      {"MIDI 2.0 note-on down-converted", NoteOn2{0, 1, 60, 0x8000, 0, 0},
       AuMidiOut{0x91, 60, 64}},
      {"MIDI 2.0 controller 200 has none", ControlChange2{0, 0, 200, 1}, std::nullopt},
      {"parameter change has none", ParamChange{1, 0.5}, std::nullopt},
      {"system exclusive has none", SysEx{0, 2}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(midi_of(c.body), c.expected) << c.what;
}

TEST(AuOutputEvents, UmpPacketsByProtocol) {
  struct Case {
    const char* what;
    EventBody body;
    std::uint32_t protocol;
    std::optional<UmpWords> expected;
  };
  // The first word reads from the top as type, group, status and data: 0x23923C64 is type 2, group
  // 3, status 0x92, note 60, velocity 100. Converted up, the full velocity 127 becomes the full
  // 16-bit 0xFFFF. The number after the words counts those in use; the rest stay zero.
  const std::vector<Case> cases = {
      {"MIDI 1.0 protocol: one word", NoteOn{3, 2, 60, 100}, 1,
       UmpWords{{0x23923C64, 0, 0, 0}, 1}},
      {"MIDI 1.0 protocol down-converts", PitchBend2{0, 0, 0x80000000}, 1,
       UmpWords{{0x20E00040, 0, 0, 0}, 1}},
      {"MIDI 2.0 protocol up-converts", NoteOn{0, 0, 60, 127}, 2,
       UmpWords{{0x40903C00, 0xFFFF0000, 0, 0}, 2}},
      {"MIDI 2.0 kinds as they are", ControlChange2{0, 1, 7, 5}, 2,
       UmpWords{{0x40B10700, 5, 0, 0}, 2}},
      {"not a message", ParamChange{1, 0.5}, 2, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(try_encode_au_ump(c.body, c.protocol), c.expected) << c.what;
}

// A block's output: a controller, a parameter change (no packet), a 13-byte system exclusive
// (three packets) and a note-off.
EventList au_output_block() {
  EventList list = EventList::with_capacity(16);
  list.push(Event{ControlChange{0, 0, 7, 100}, 1, 0});
  list.push(Event{ParamChange{5, 0.5}, 2, 0});
  // A packet carries up to six bytes of a system exclusive, so 13 bytes split into 6 + 6 + 1.
  const std::vector<std::uint8_t> message = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  (void)list.push_sysex(3, message);
  list.push(Event{NoteOff{0, 0, 60, 0}, 4, 0});
  return list;
}

TEST(AuOutputEvents, ReadersWalkTheBlockInOrderAndOutOfOrder) {
  const EventList list = au_output_block();
  EXPECT_EQ(au_midi_count(list), 2u);
  EXPECT_EQ(au_sysex_count(list), 1u);
  // One controller, three system exclusive packets and one note-off. The count is the same for
  // both protocols, because only the words per packet differ.
  EXPECT_EQ(au_ump_packet_count(list, 1), 5u);
  EXPECT_EQ(au_ump_packet_count(list, 2), 5u);

  OutputCursor midi;
  // Asks for the second message first, so the next call has to go back behind the cursor.
  EXPECT_EQ(au_midi_at(list, 1, midi)->status, 0x80);
  EXPECT_EQ(au_midi_at(list, 0, midi)->status, 0xB0) << "behind the cursor: from the start";
  EXPECT_FALSE(au_midi_at(list, 2, midi));

  OutputCursor sysex;
  const auto message = au_sysex_at(list, 0, sysex);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->offset, 3u);
  EXPECT_EQ(std::vector<std::uint8_t>(message->bytes, message->bytes + message->length),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));

  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  std::vector<AuUmpOutput> in_order;
  OutputCursor cursor;
  for (std::uint32_t n = 0; n < 5; ++n) in_order.push_back(*au_ump_packet_at(list, 2, n, cursor));
  EXPECT_FALSE(au_ump_packet_at(list, 2, 5, cursor));
  EXPECT_EQ(in_order[0].word_count, 2);
  EXPECT_EQ(in_order[0].words[0], 0x40B00700u);
  for (std::uint32_t k = 0; k < 3; ++k) {
    // Packets 1 to 3 of the block are packets 0 to 2 of the message, hence the shift by one.
    const auto expected = *ump::encode_sysex7_packet(0, bytes, k);
    EXPECT_EQ(in_order[1 + k].offset, 3u);
    EXPECT_EQ(in_order[1 + k].word_count, 2);
    EXPECT_EQ(in_order[1 + k].words[0], expected[0]) << k;
    EXPECT_EQ(in_order[1 + k].words[1], expected[1]) << k;
  }
  EXPECT_EQ(in_order[4].offset, 4u);
  // The same packets asked backwards, and after a switch of protocol.
  OutputCursor backwards;
  // The test comes before the decrement, so n runs from 4 down to 0 without the unsigned value
  // wrapping inside the loop.
  for (std::uint32_t n = 5; n-- > 0;) {
    const auto packet = au_ump_packet_at(list, 2, n, backwards);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->words[0], in_order[n].words[0]) << n;
  }
  // The cursor was last used for protocol 2; the note-off must still come out in its one-word
  // form.
  const auto midi1 = au_ump_packet_at(list, 1, 4, backwards);
  ASSERT_TRUE(midi1);
  EXPECT_EQ(midi1->word_count, 1);
  EXPECT_EQ(midi1->words[0], 0x20803C00u);
}

}  // namespace
}  // namespace varne::au
