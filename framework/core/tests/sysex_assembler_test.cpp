// Reassembly of system-exclusive messages from Universal MIDI Packets.

#include "framework/core/sysex_assembler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "framework/core/ump.h"
#include "testing/alloc_counter.h"

namespace varne {
namespace {

using Status = SysExFeed::Status;
using Bytes = std::vector<std::uint8_t>;

// Packs the words by hand, without masking, so a test can build packets the encoder would not.
// `bytes` may hold at most six entries, the size of `b`, and group and status must fit four bits
// or they spill into the neighbouring fields. For example, sysex7(1, 3, {1}) gives 0x31310100 and
// 0.
std::array<std::uint32_t, 2> sysex7(std::uint8_t group, std::uint8_t status, const Bytes& bytes) {
  std::array<std::uint8_t, 6> b{};
  for (std::size_t i = 0; i < bytes.size(); ++i) b[i] = bytes[i];
  return {0x30000000u | static_cast<std::uint32_t>(group) << 24 |
              static_cast<std::uint32_t>(status) << 20 |
              static_cast<std::uint32_t>(bytes.size()) << 16 | b[0] << 8 | b[1],
          static_cast<std::uint32_t>(b[2]) << 24 | b[3] << 16 | b[4] << 8 | b[5]};
}

// Copies the bytes into a vector of their own, so they can be compared with a Bytes literal.
Bytes taken(const SysExFeed& feed) { return Bytes(feed.bytes.begin(), feed.bytes.end()); }

// All cases go through one assembler, so the continue and end cases also show that the packets
// rejected before them opened no message.
TEST(SysEx, UnusablePacketsAreIgnored) {
  struct Case {
    std::string name;
    std::array<std::uint32_t, 2> words;
  };
  const std::vector<Case> cases = {
      {"message type 4", {0x40000000, 0}},
      {"count 7", {0x30070000, 0}},
      {"status 4", {0x30410000, 0}},
      {"continue with nothing started", sysex7(0, 2, {1})},
      {"end with nothing started", sysex7(0, 3, {1})},
  };
  auto assembler = SysExAssembler::with_capacity(64);
  for (const auto& c : cases) {
    EXPECT_EQ(assembler.push_sysex7_packet(c.words).status, Status::Ignored) << c.name;
  }
  // The count includes the stream id, so a count of 0 leaves no room even for that.
  EXPECT_EQ(assembler.push_sysex8_packet({0x50000000, 0, 0, 0}).status, Status::Ignored);
  // Count 15 is one more than the 14 bytes a packet can carry, stream id included.
  EXPECT_EQ(assembler.push_sysex8_packet({0x500F0000, 0, 0, 0}).status, Status::Ignored);
  EXPECT_EQ(assembler.push_sysex8_packet({0x300100, 0, 0, 0}).status, Status::Ignored);
}

// Lengths 0, 6, 7 and 13 are cut into 1, 1, 2 and 3 packets: both sides of the six-byte limit, and
// the empty message, which still takes one packet.
TEST(SysEx, MessagesOfOneTwoAndThreePackets) {
  auto assembler = SysExAssembler::with_capacity(64);
  for (std::size_t length : {0u, 6u, 7u, 13u}) {
    Bytes message(length);
    // Values run from 0x10 to at most 0x1C, so the encoder's 7-bit mask leaves them unchanged.
    for (std::size_t i = 0; i < length; ++i) message[i] = static_cast<std::uint8_t>(0x10 + i);
    SysExFeed last;
    for (std::size_t i = 0; i < ump::sysex7_packet_count(length); ++i) {
      // The dereference holds because `i` stays below the packet count; the encoder returns none
      // only past the last packet.
      last = assembler.push_sysex7_packet(*ump::encode_sysex7_packet(3, message, i));
    }
    EXPECT_EQ(last.status, Status::Complete) << length;
    EXPECT_EQ(last.group, 3);
    EXPECT_EQ(taken(last), message) << length;
  }
}

// The first word reads as status 0 (a whole message in one packet), count 6, then data 0x90 and
// 0x81. Their top bits must come through, since masking to 7 bits would give 0x10 and 0x01.
TEST(SysEx, BytesAreTakenUnmaskedHigherByteFirst) {
  auto assembler = SysExAssembler::with_capacity(64);
  auto feed = assembler.push_sysex7_packet({0x30069081, 0xA1B2C3D4});
  EXPECT_EQ(feed.status, Status::Complete);
  EXPECT_EQ(taken(feed), (Bytes{0x90, 0x81, 0xA1, 0xB2, 0xC3, 0xD4}));
}

TEST(SysEx, EightBitPacketsCountTheStreamId) {
  auto assembler = SysExAssembler::with_capacity(64);
  // Group 2, start, count 14 (stream id + 13 bytes), stream 7.
  auto start = assembler.push_sysex8_packet({0x521E0701, 0x02030405, 0x06070809, 0x0A0B0C0D});
  EXPECT_EQ(start.status, Status::InProgress);
  // Another stream of the same group is a message of its own.
  EXPECT_EQ(assembler.push_sysex8_packet({0x52020899, 0, 0, 0}).status, Status::Complete);
  // Status 3 ends stream 7. Count 3 is the stream id plus 0x80 and 0x81, which makes 13 + 2 = 15
  // bytes in all.
  auto end = assembler.push_sysex8_packet({0x52330780, 0x81000000, 0, 0});
  ASSERT_EQ(end.status, Status::Complete);
  EXPECT_EQ(end.stream_id, 7);
  EXPECT_EQ(end.group, 2);
  EXPECT_EQ(taken(end),
            (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0x80, 0x81}));
}

// Group 1 finishes while group 2 is still open, so neither may write into the other's bytes. The
// second start in group 2 throws away {2, 2} and reports plain progress, not an error, so the
// result is {5, 6}.
TEST(SysEx, InterleavedGroupsAndANewStartDiscardsThePartialMessage) {
  auto assembler = SysExAssembler::with_capacity(64);
  EXPECT_EQ(assembler.push_sysex7_packet(sysex7(1, 1, {1, 1})).status, Status::InProgress);
  EXPECT_EQ(assembler.push_sysex7_packet(sysex7(2, 1, {2, 2})).status, Status::InProgress);
  EXPECT_EQ(taken(assembler.push_sysex7_packet(sysex7(1, 3, {1}))), (Bytes{1, 1, 1}));
  EXPECT_EQ(assembler.push_sysex7_packet(sysex7(2, 1, {5})).status, Status::InProgress);
  EXPECT_EQ(taken(assembler.push_sysex7_packet(sysex7(2, 3, {6}))), (Bytes{5, 6}));
}

// Groups 0 to 3 fill the four slots, and the continue packets for 2, 1 and 3 leave group 0 as the
// one idle longest. The start in group 9 therefore evicts group 0, whose end packet then finds no
// message, while the other three keep both of their bytes.
TEST(SysEx, FifthStreamTakesTheSlotUsedLongestAgo) {
  auto assembler = SysExAssembler::with_capacity(64);
  for (std::uint8_t g = 0; g < 4; ++g) assembler.push_sysex7_packet(sysex7(g, 1, {g}));
  for (std::uint8_t g : {2, 1, 3}) assembler.push_sysex7_packet(sysex7(g, 2, {g}));
  EXPECT_EQ(assembler.push_sysex7_packet(sysex7(9, 1, {9})).status, Status::InProgress);
  EXPECT_EQ(assembler.push_sysex7_packet(sysex7(0, 3, {0})).status, Status::Ignored);
  const std::vector<std::pair<std::uint8_t, Bytes>> ends = {
      {1, {1, 1, 7}}, {2, {2, 2, 7}}, {3, {3, 3, 7}}, {9, {9, 7}}};
  for (const auto& [g, expected] : ends) {
    // The cast makes a failure print the group as a number; a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(taken(assembler.push_sysex7_packet(sysex7(g, 3, {7}))), expected) << int(g);
  }
}

// With 8 bytes of room, 6 + 3 = 9 overflows and the whole message goes, so the later end packet is
// ignored. In the second assembler 5 bytes overflow 4, while exactly 4 fit, which also shows that
// an overflow does not block the next message.
TEST(SysEx, OverflowDropsTheMessage) {
  auto assembler = SysExAssembler::with_capacity(8);
  EXPECT_EQ(assembler.push_sysex7_packet(sysex7(0, 1, {1, 2, 3, 4, 5, 6})).status,
            Status::InProgress);
  EXPECT_EQ(assembler.push_sysex7_packet(sysex7(0, 2, {1, 2, 3})).status, Status::Overflow);
  EXPECT_EQ(assembler.push_sysex7_packet(sysex7(0, 3, {1})).status, Status::Ignored);
  auto small = SysExAssembler::with_capacity(4);
  EXPECT_EQ(small.push_sysex7_packet(sysex7(0, 0, {1, 2, 3, 4, 5})).status, Status::Overflow);
  EXPECT_EQ(small.push_sysex7_packet(sysex7(0, 0, {1, 2, 3, 4})).status, Status::Complete);
}

TEST(SysEx, RandomInterleavedMessagesReassembleWithoutAllocating) {
  constexpr std::size_t kGroups = 4;
  // A fixed seed makes the same messages and interleaving come up in each run.
  std::mt19937 rng(20261213);
  std::array<std::vector<Bytes>, kGroups> messages;
  std::array<std::vector<std::array<std::uint32_t, 2>>, kGroups> packets;
  for (int m = 0; m < 500; ++m) {
    const std::size_t group = rng() % kGroups;
    Bytes message(rng() % 301);
    // Kept to 7 bits because the encoder masks each byte, and a larger value would not compare
    // equal after the round trip.
    for (auto& b : message) b = static_cast<std::uint8_t>(rng() & 0x7F);
    for (std::size_t i = 0; i < ump::sysex7_packet_count(message.size()); ++i) {
      packets[group].push_back(
          *ump::encode_sysex7_packet(static_cast<std::uint8_t>(group), message, i));
    }
    messages[group].push_back(std::move(message));
  }
  // 512 bytes exceed the longest message of 300, and four groups fit the four slots, so neither
  // overflow nor eviction can occur here.
  auto assembler = SysExAssembler::with_capacity(512);
  std::array<std::size_t, kGroups> next_packet{};
  std::array<std::size_t, kGroups> next_message{};
  std::size_t mismatches = 0;
  std::size_t allocations = 0;
  {
    // Messages and packets are built before the counter exists. Inside its scope failures are only
    // tallied, which keeps the test's own allocations out of the count.
    dobrix::testing::AllocCounter counter;
    for (;;) {
      std::size_t left = 0;
      for (std::size_t g = 0; g < kGroups; ++g) left += packets[g].size() - next_packet[g];
      if (left == 0) break;
      // Starts at a random group and steps on to one with packets left; the `left` check above
      // guarantees there is one. Packets of one group stay in order, only the groups are mixed.
      std::size_t g = rng() % kGroups;
      while (next_packet[g] == packets[g].size()) g = (g + 1) % kGroups;
      SysExFeed feed = assembler.push_sysex7_packet(packets[g][next_packet[g]++]);
      if (feed.status == Status::InProgress) continue;
      // Any result other than progress uses up one expected message, so a packet wrongly ignored
      // counts as a mismatch.
      const Bytes& expected = messages[g][next_message[g]++];
      if (feed.status != Status::Complete || feed.group != g ||
          !std::equal(feed.bytes.begin(), feed.bytes.end(), expected.begin(), expected.end())) {
        ++mismatches;
      }
    }
    allocations = counter.count();
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(allocations, 0u);
  // Catches messages that never completed, which the mismatch count alone would miss.
  for (std::size_t g = 0; g < kGroups; ++g) EXPECT_EQ(next_message[g], messages[g].size());
}

}  // namespace
}  // namespace varne
