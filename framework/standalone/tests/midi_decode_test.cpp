/*
 * Checks the path of a raw MIDI message from the connection callback through the channel filter
 * and decoder into the event queue, along with the parsing of channel names and the queue's
 * overflow rule. The decoder table runs through the callback and, where no filter applies, through
 * decode_midi directly, so both must agree.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/standalone/midi.h"
#include "framework/standalone/midi_reconcile.h"

namespace dobrix::varne_standalone::midi {
namespace {

using varne::EventBody;
using Bytes = std::vector<std::uint8_t>;

// What the connection callback queues for the bytes under the filter: the decoded body, or none
// when the message is filtered out or undecodable.
std::optional<EventBody> through_callback(const Bytes& bytes, std::uint8_t filter) {
  // A new queue and channel cell per call keep one case's event from showing up in the next.
  auto queue = make_midi_queue();
  auto channel = std::make_shared<ChannelCell>(filter);
  connection_callback(channel, queue, 0)(bytes);
  std::optional<MidiEvent> event = queue->pop();
  if (!event) return std::nullopt;
  return event->body;
}

TEST(MidiDecode, MessagesThroughFilterAndDecoder) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::uint8_t filter;
    std::optional<EventBody> expected;
  };
  // The low four bits of the status byte give the channel, so 0x83 is a note off on channel 3
  // counted from zero. Pitch bend joins two seven-bit halves, low half first: 0x00, 0x40 gives 64
  // * 128 = 8192, and 0x7F, 0x7F gives 127 * 128 + 127 = 16383. Note bytes are not masked that
  // way.
  const std::vector<Case> cases = {
      {"note off", {0x83, 60, 64}, kOmniFilter, varne::NoteOff{0, 3, 60, 64}},
      {"note on", {0x90, 36, 100}, kOmniFilter, varne::NoteOn{0, 0, 36, 100}},
      {"note on velocity 0", {0x95, 36, 0}, kOmniFilter, varne::NoteOff{0, 5, 36, 0}},
      {"poly pressure", {0xA1, 40, 90}, kOmniFilter, varne::PolyPressure{0, 1, 40, 90}},
      {"control change", {0xBF, 7, 127}, kOmniFilter, varne::ControlChange{0, 15, 7, 127}},
      {"program change", {0xC2, 5}, kOmniFilter, varne::ProgramChange{0, 2, 5}},
      {"channel pressure", {0xD4, 70}, kOmniFilter, varne::ChannelPressure{0, 4, 70}},
      {"pitch bend centre", {0xE0, 0x00, 0x40}, kOmniFilter, varne::PitchBend{8192, 0, 0}},
      {"pitch bend top", {0xE0, 0x7F, 0x7F}, kOmniFilter, varne::PitchBend{16383, 0, 0}},
      {"pitch bend high bits masked",
       {0xE0, 0x80, 0xC0},
       kOmniFilter,
       varne::PitchBend{8192, 0, 0}},
      {"data bytes kept unmasked",
       {0x90, 0xC8, 0xFF},
       kOmniFilter,
       varne::NoteOn{0, 0, 0xC8, 0xFF}},
      {"empty", {}, kOmniFilter, std::nullopt},
      {"running status", {60, 100}, kOmniFilter, std::nullopt},
      {"clock", {0xF8}, kOmniFilter, std::nullopt},
      {"start", {0xFA}, kOmniFilter, std::nullopt},
      {"stop", {0xFC}, kOmniFilter, std::nullopt},
      {"system exclusive", {0xF0, 0x7E, 0x7F, 0xF7}, kOmniFilter, std::nullopt},
      {"two-byte note on", {0x90, 60}, kOmniFilter, std::nullopt},
      {"two-byte pitch bend", {0xE0, 0}, kOmniFilter, std::nullopt},
      {"one-byte program change", {0xC0}, kOmniFilter, std::nullopt},
      {"three-byte program change", {0xC0, 9, 99}, kOmniFilter, varne::ProgramChange{0, 0, 9}},
      {"only the first message",
       {0x90, 60, 1, 0x80, 60, 0},
       kOmniFilter,
       varne::NoteOn{0, 0, 60, 1}},
      {"channel 3 filter drops channel 4", {0x93, 60, 100}, 2, std::nullopt},
      {"channel 3 filter passes channel 3", {0xC2, 7}, 2, varne::ProgramChange{0, 2, 7}},
      {"filter never drops system bytes", {0xF8}, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(through_callback(c.bytes, c.filter), c.expected) << c.what;
    // decode_midi takes no filter, so a case that relies on one cannot be compared with it.
    if (c.filter == kOmniFilter) {
      EXPECT_EQ(decode_midi(c.bytes), c.expected) << c.what;
    }
  }
  // The clock byte passes the filter, so its empty result in the table comes from the decoder.
  EXPECT_TRUE(passes_filter(Bytes{0xF8}, 2));
  EXPECT_FALSE(passes_filter(Bytes{0x93, 60, 100}, 2));
}

TEST(MidiChannel, ParseTable) {
  struct Case {
    const char* text;
    std::optional<MidiChannel> expected;
  };
  // Text counts channels from 1 and the value from 0, so "16" becomes 15. Numbers too large for a
  // byte must be refused, not wrapped into range.
  const std::vector<Case> cases = {
      {" OMNI ", MidiChannel::Omni()},
      {"ALL", MidiChannel::Omni()},
      {"16", MidiChannel::Channel(15)},
      {"+1", MidiChannel::Channel(0)},
      {"\t3\n", MidiChannel::Channel(2)},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"0", std::nullopt},
      {"17", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-1", std::nullopt},
      {"1.0", std::nullopt},
      {"256", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MidiChannel::parse(c.text), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(MidiChannel::Omni().debug_text(), "Omni");
  EXPECT_EQ(MidiChannel::Channel(0).debug_text(), "Channel(0)");
}

TEST(MidiQueue, KeepsTheNewest256InOrder) {
  auto queue = make_midi_queue();
  EXPECT_EQ(queue->capacity(), 256u);
  // The second round starts from a drained queue whose positions have already moved on, so
  // leftovers or a wrong wrap would show up.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 300; ++i) {
      // Key and velocity together identify the entry: 299 gives key 43 and velocity 3. The + 1
      // keeps the velocity above 0.
      queue->force_push({varne::NoteOn{0, 0, std::uint8_t(i % 128), std::uint8_t(i / 128 + 1)}, 0});
    }
    // 300 pushes into 256 places drop the oldest 44, so the first survivor is entry 44.
    for (int i = 300 - 256; i < 300; ++i) {
      std::optional<MidiEvent> event = queue->pop();
      ASSERT_TRUE(event) << "round " << round << " entry " << i;
      EXPECT_EQ(event->body,
                EventBody(varne::NoteOn{0, 0, std::uint8_t(i % 128), std::uint8_t(i / 128 + 1)}))
          << "round " << round << " entry " << i;
    }
    EXPECT_FALSE(queue->pop());
  }
}

}  // namespace
}  // namespace dobrix::varne_standalone::midi
