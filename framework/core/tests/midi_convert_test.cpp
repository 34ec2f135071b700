// Conversion between MIDI 1.0 and MIDI 2.0 event kinds, and their Universal MIDI Packet words.

#include "framework/core/midi_convert.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/core/ump.h"

namespace varne {
namespace {

// One conversion and its expected result; an empty `out` means the event has no counterpart and
// the converter returns nothing.
struct ConvertCase {
  std::string name;
  EventBody in;
  std::optional<EventBody> out;
};

// Values widen so that 0, the centre and the maximum land exactly on their wider equivalents: 64
// becomes 0x8000 and 127 becomes 0xFFFF. Above the centre the low six bits repeat into the new
// space: 100 shifted left by 9 is 0xC800, and repeating 100100 below it adds 0x124, giving 0xC924.
// A MIDI 1.0 note-on with velocity 0 means a release, so it turns into a note-off with the centre
// velocity, while a real note-off keeps its 0.
TEST(MidiConvert, UpToMidi2) {
  const std::vector<ConvertCase> cases = {
      {"velocity 64", NoteOn{1, 2, 60, 64}, NoteOn2{1, 2, 60, 0x8000, 0, 0}},
      {"velocity 127", NoteOn{0, 0, 60, 127}, NoteOn2{0, 0, 60, 0xFFFF, 0, 0}},
      {"velocity 1", NoteOn{0, 0, 60, 1}, NoteOn2{0, 0, 60, 0x0200, 0, 0}},
      {"note-on velocity 0", NoteOn{3, 9, 36, 0}, NoteOff2{3, 9, 36, 0x8000, 0, 0}},
      {"note-off velocity 0", NoteOff{0, 1, 36, 0}, NoteOff2{0, 1, 36, 0, 0, 0}},
      {"note-off velocity 100", NoteOff{0, 1, 36, 100}, NoteOff2{0, 1, 36, 0xC924, 0, 0}},
      {"controller 127", ControlChange{0, 0, 7, 127}, ControlChange2{0, 0, 7, 0xFFFFFFFF}},
      {"controller 64", ControlChange{0, 0, 7, 64}, ControlChange2{0, 0, 7, 0x80000000}},
      {"controller 0", ControlChange{0, 0, 7, 0}, ControlChange2{0, 0, 7, 0}},
      {"poly pressure", PolyPressure{0, 4, 40, 127}, PolyPressure2{0, 4, 40, 0xFFFFFFFF}},
      {"channel pressure", ChannelPressure{0, 4, 64}, ChannelPressure2{0, 4, 0x80000000}},
      {"bend centre", PitchBend{8192, 0, 0}, PitchBend2{0, 0, 0x80000000}},
      {"bend top", PitchBend{16383, 0, 0}, PitchBend2{0, 0, 0xFFFFFFFF}},
      {"bend bottom", PitchBend{0, 0, 0}, PitchBend2{0, 0, 0}},
      {"program", ProgramChange{2, 3, 17}, ProgramChange2{2, 3, 17, false, 0, 0}},
      {"midi 2 stays", NoteOn2{0, 0, 60, 1, 0, 0}, std::nullopt},
      {"param change", ParamChange{1, 0.5}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(midi::upconvert_to_midi2(c.in), c.out) << c.name;
}

// The expected values are the top bits of the wide ones: 0x8000 >> 9 is 64, 0x80000000 >> 25 is
// 64, and for bends 0x80000000 >> 18 is 8192. A note-on that would shrink to velocity 0 becomes 1,
// because 0 would turn it into a release. Per-note controllers and bends lose their note and act
// on the whole channel. Controller numbers above 127 have no MIDI 1.0 form, and PitchBend lists
// its value before group and channel, unlike PitchBend2.
TEST(MidiConvert, DownToMidi1) {
  const std::vector<ConvertCase> cases = {
      {"note-on 0x8000", NoteOn2{0, 1, 60, 0x8000, 0, 0}, NoteOn{0, 1, 60, 64}},
      {"note-on velocity 0 stays on", NoteOn2{0, 1, 60, 0, 0, 0}, NoteOn{0, 1, 60, 1}},
      {"note-off", NoteOff2{0, 1, 60, 0xFFFF, 0, 0}, NoteOff{0, 1, 60, 127}},
      {"poly pressure", PolyPressure2{0, 1, 60, 0xFFFFFFFF}, PolyPressure{0, 1, 60, 127}},
      {"registered per-note controller", PerNoteController2{0, 1, 60, 74, true, 0x80000000},
       ControlChange{0, 1, 74, 64}},
      {"assignable per-note controller", PerNoteController2{0, 1, 60, 74, false, 1},
       std::nullopt},
      {"per-note controller 128", PerNoteController2{0, 1, 60, 128, true, 1}, std::nullopt},
      {"per-note bend", PerNotePitchBend2{0, 1, 60, 0x80000000}, PitchBend{8192, 0, 1}},
      {"controller", ControlChange2{0, 1, 7, 0xFFFFFFFF}, ControlChange{0, 1, 7, 127}},
      {"controller index 200", ControlChange2{0, 1, 200, 5}, std::nullopt},
      {"channel pressure", ChannelPressure2{0, 1, 0x80000000}, ChannelPressure{0, 1, 64}},
      {"bend", PitchBend2{0, 1, 0xFFFFFFFF}, PitchBend{16383, 0, 1}},
      {"program drops bank", ProgramChange2{0, 1, 5, true, 3, 4}, ProgramChange{0, 1, 5}},
      {"management", PerNoteManagement2{0, 1, 60, 3}, std::nullopt},
      {"registered controller", RegisteredController2{0, 1, 0, 0, 1}, std::nullopt},
      {"assignable controller", AssignableController2{0, 1, 0, 0, 1}, std::nullopt},
      {"midi 1 stays", NoteOn{0, 0, 60, 1}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(midi::downconvert_to_midi1(c.in), c.out) << c.name;
}

TEST(MidiConvert, SevenBitValuesSurviveTheRoundTrip) {
  // Covers the full 7-bit range, so a widening that lost or shifted even one value would show up
  // here.
  for (std::uint8_t v = 0; v < 128; ++v) {
    auto up = midi::upconvert_to_midi2(ControlChange{0, 0, 1, v});
    ASSERT_TRUE(up);
    // The cast makes the failure text print a number; a std::uint8_t would print as a character.
    EXPECT_EQ(midi::downconvert_to_midi1(*up), EventBody(ControlChange{0, 0, 1, v})) << int(v);
  }
}

// An empty `out` marks a kind that this encoder does not handle.
struct UmpCase {
  std::string name;
  EventBody in;
  std::optional<ump::Words> out;
};

// The first word holds type 4, group, status, channel and two index bytes. In 0x41923C03 that is
// group 1, status 9, channel 2, note 0x3C = 60 and attribute type 3; the second word joins
// velocity 0x8000 and attribute 0x1234. The last two words stay 0, as these packets are 64 bits
// long. Oversized fields are masked, not refused: note 0xBC becomes 0x3C and group 0x1F becomes
// 0xF. The per-note controller index keeps all 8 bits, so 0xFF stays. Without the bank flag, the
// bank bytes are written as 0.
TEST(Ump, ChannelVoiceWords) {
  const std::vector<UmpCase> cases = {
      {"note-on", NoteOn2{1, 2, 60, 0x8000, 3, 0x1234},
       ump::Words{0x41923C03, 0x80001234, 0, 0}},
      {"note-off", NoteOff2{0, 0, 0xBC, 0xFFFF, 0, 0}, ump::Words{0x40803C00, 0xFFFF0000, 0, 0}},
      {"poly pressure", PolyPressure2{0, 3, 40, 7}, ump::Words{0x40A32800, 7, 0, 0}},
      {"registered per-note controller", PerNoteController2{0, 0, 40, 0xFF, true, 9},
       ump::Words{0x400028FF, 9, 0, 0}},
      {"assignable per-note controller", PerNoteController2{0, 0, 40, 3, false, 9},
       ump::Words{0x40102803, 9, 0, 0}},
      {"per-note bend", PerNotePitchBend2{0, 0, 40, 0x80000000},
       ump::Words{0x40602800, 0x80000000, 0, 0}},
      {"management", PerNoteManagement2{0, 0, 40, 3}, ump::Words{0x40F02803, 0, 0, 0}},
      {"controller masked", ControlChange2{0x1F, 0x1F, 0xFF, 1}, ump::Words{0x4FBF7F00, 1, 0, 0}},
      {"channel pressure", ChannelPressure2{0, 5, 2}, ump::Words{0x40D50000, 2, 0, 0}},
      {"bend", PitchBend2{0, 5, 0x80000000}, ump::Words{0x40E50000, 0x80000000, 0, 0}},
      {"program with bank", ProgramChange2{0, 1, 0x85, true, 0x81, 2},
       ump::Words{0x40C10001, 0x05000102, 0, 0}},
      {"program without bank", ProgramChange2{0, 1, 5, false, 9, 9},
       ump::Words{0x40C10000, 0x05000000, 0, 0}},
      {"registered controller", RegisteredController2{0, 0, 0x81, 0x82, 4},
       ump::Words{0x40200102, 4, 0, 0}},
      {"assignable controller", AssignableController2{0, 0, 1, 2, 4},
       ump::Words{0x40300102, 4, 0, 0}},
      {"midi 1 kind", NoteOn{0, 0, 60, 100}, std::nullopt},
      {"sysex", SysEx{0, 3}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ump::encode_ump_channel_voice_2(c.in), c.out) << c.name;
}

TEST(Ump, ChannelVoicePacketsDecodeToTheEventsTheyEncode) {
  // Every kind with its fields inside the packet's widths comes back unchanged.
  const std::vector<EventBody> kinds = {
      NoteOn2{1, 2, 60, 0x8000, 3, 0x1234},        NoteOff2{15, 0, 127, 0xFFFF, 0, 0},
      PolyPressure2{0, 3, 40, 7},                  PerNoteController2{0, 0, 40, 0xFF, true, 9},
      PerNoteController2{0, 0, 40, 3, false, 9},   PerNotePitchBend2{0, 0, 40, 0x80000000},
      PerNoteManagement2{0, 0, 40, 3},             ControlChange2{2, 9, 74, 0xFFFFFFFF},
      ChannelPressure2{0, 5, 2},                   PitchBend2{0, 5, 0x80000000},
      ProgramChange2{0, 1, 5, true, 0x11, 2},      ProgramChange2{0, 1, 5, false, 0, 0},
      RegisteredController2{0, 0, 1, 0x7F, 4},     AssignableController2{0, 0, 1, 2, 4},
  };
  for (const EventBody& body : kinds) {
    const std::optional<ump::Words> words = ump::encode_ump_channel_voice_2(body);
    ASSERT_TRUE(words) << body.index();
    // The index printed on failure is the position of the kind inside the EventBody variant.
    EXPECT_EQ(ump::decode_ump_channel_voice_2((*words)[0], (*words)[1]), body) << body.index();
  }
  // Each case gives only the first word; the second is 0 in the call below.
  struct Case {
    const char* what;
    std::uint32_t word0;
    std::optional<EventBody> out;
  };
  // Statuses 4, 5 and 7 and packets of another type decode to nothing. In the last row the note
  // byte 0xBC loses its top bit and reads as 0x3C.
  const std::vector<Case> cases = {
      {"relative registered", 0x40403C00, std::nullopt},
      {"relative assignable", 0x40503C00, std::nullopt},
      {"status 7", 0x40703C00, std::nullopt},
      {"MIDI 1.0 voice type", 0x20903C40, std::nullopt},
      {"note number read as 7 bits", 0x4090BC00, NoteOn2{0, 0, 0x3C, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ump::decode_ump_channel_voice_2(c.word0, 0), c.out) << c.what;
}

// A packet carries up to 6 bytes, so 13 bytes split as 6 + 6 + 1 with statuses start, continue,
// end. An exact multiple gets no empty packet at the end: 12 bytes make two. An empty message
// still takes one packet, marked complete.
TEST(Ump, SysexPacketsByLength) {
  struct Case {
    std::size_t length;
    std::vector<std::uint32_t> statuses;  // one per packet
  };
  const std::vector<Case> cases = {
      {0, {0}}, {1, {0}}, {6, {0}}, {7, {1, 3}}, {12, {1, 3}}, {13, {1, 2, 3}}, {19, {1, 2, 2, 3}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> message(c.length);
    for (std::size_t i = 0; i < c.length; ++i) message[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(ump::sysex7_packet_count(c.length), c.statuses.size()) << c.length;
    // Adds up the count field of each packet; 19 bytes must come out as 6 + 6 + 6 + 1.
    std::size_t carried = 0;
    for (std::size_t i = 0; i < c.statuses.size(); ++i) {
      auto packet = ump::encode_sysex7_packet(2, message, i);
      ASSERT_TRUE(packet) << c.length << " packet " << i;
      EXPECT_EQ((*packet)[0] >> 28, 3u);
      EXPECT_EQ(((*packet)[0] >> 24) & 0xF, 2u);
      EXPECT_EQ(((*packet)[0] >> 20) & 0xF, c.statuses[i]) << c.length << " packet " << i;
      carried += ((*packet)[0] >> 16) & 0xF;
    }
    EXPECT_EQ(carried, c.length);
    // The index just past the last packet yields nothing, so a loop over packets can end on it.
    EXPECT_FALSE(ump::encode_sysex7_packet(2, message, c.statuses.size())) << c.length;
  }
}

// In 0x30160102 the nibbles after type and group are status 1 and count 6, followed by the first
// two bytes. The top bit of each byte is cleared, so 0x81 is sent as 01 and 0xFF as 7F.
TEST(Ump, SysexBytesMostSignificantFirstAndMasked) {
  const std::vector<std::uint8_t> message = {0x81, 0x02, 0x03, 0x04, 0xFF, 0x06, 0x07};
  EXPECT_EQ(ump::encode_sysex7_packet(0, message, 0),
            (ump::Sysex7Packet{0x30160102, 0x03047F06}));
  // The seventh byte travels alone: status 3, count 1, and the unused bytes are 0.
  EXPECT_EQ(ump::encode_sysex7_packet(0, message, 1), (ump::Sysex7Packet{0x30310700, 0}));
  // An empty message on group 5 has status 0 and count 0.
  EXPECT_EQ(ump::encode_sysex7_packet(5, {}, 0), (ump::Sysex7Packet{0x35000000, 0}));
}

}  // namespace
}  // namespace varne
