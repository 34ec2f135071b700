// The event list's system-exclusive pool and its ordering by sample offset.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/core/event_list.h"
#include "testing/alloc_counter.h"

namespace varne {
namespace {

using Push = EventList::SysexPush;
using Bytes = std::vector<std::uint8_t>;

// Pushes messages of 3, 0 and 1 bytes, so the pool ends up holding 4. The empty one must still get
// its own event and come back as present but empty, not as missing.
TEST(EventListSysex, PushedBytesComeBackFromThePool) {
  EventList list = EventList::with_capacity(8);
  const Bytes a = {1, 2, 3};
  const Bytes b = {};
  const Bytes c = {9};
  EXPECT_EQ(list.push_sysex(4, a), Push::Ok);
  EXPECT_EQ(list.push_sysex(0, b), Push::Ok);
  EXPECT_EQ(list.push_sysex(7, c), Push::Ok);
  ASSERT_EQ(list.size(), 3u);
  // Events stay in push order: offset 4 is still first although offset 0 came after it.
  EXPECT_EQ(list.events[0].sample_offset, 4u);
  const std::vector<const Bytes*> expected = {&a, &b, &c};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    auto bytes = list.sysex_bytes(list.events[i]);
    ASSERT_TRUE(bytes) << i;
    EXPECT_EQ(Bytes(bytes->begin(), bytes->end()), *expected[i]) << i;
  }
  // An event of another kind has no pool bytes to give.
  EXPECT_FALSE(list.sysex_bytes(Event{NoteOn{0, 0, 60, 1}, 0, 0}));
  // 2 + 5 = 7 reaches past the 4 pooled bytes, so the lookup must refuse it.
  EXPECT_FALSE(list.sysex_bytes(Event{SysEx{2, 5}, 0, 0}));
  // In 32-bit arithmetic 0xFFFFFFFF + 2 wraps to 1, which a plain end check would accept.
  EXPECT_FALSE(list.sysex_bytes(Event{SysEx{0xFFFFFFFF, 2}, 0, 0}));
}

// The first message leaves exactly one byte of pool, so each later push meets a chosen limit: two
// bytes do not fit, one byte does, and then both the list and the pool are full.
TEST(EventListSysex, ListFullComesBeforePoolFull) {
  const Bytes big(EventList::kSysexLimit - 1, 0x11);
  const Bytes two = {1, 2};
  const Bytes one = {1};
  {
    EventList list = EventList::with_capacity(2);
    EXPECT_EQ(list.push_sysex(0, big), Push::Ok);
    // A refused message must leave nothing behind; a stray event or byte here would make the next
    // push fail.
    EXPECT_EQ(list.push_sysex(0, two), Push::PoolFull);
    EXPECT_EQ(list.push_sysex(0, one), Push::Ok);  // exactly at the limit
    // An empty message needs no pool space, so only the list's bound of 2 can refuse it.
    EXPECT_EQ(list.push_sysex(0, Bytes{}), Push::ListFull);
    EXPECT_EQ(list.sysex.size(), EventList::kSysexLimit);
  }
  // A list without an event bound still has the pool limit, and the refused push adds no event.
  EventList unbounded;
  EXPECT_EQ(unbounded.push_sysex(0, big), Push::Ok);
  EXPECT_EQ(unbounded.push_sysex(0, two), Push::PoolFull);
  EXPECT_EQ(unbounded.size(), 1u);
}

// The two events at offset 2 carry notes 2 and 3, so the notes show whether ties kept their push
// order.
TEST(EventListSysex, SortIsStableOnOffsets) {
  EventList list = EventList::with_capacity(16);
  struct Item {
    std::uint32_t offset;
    std::uint8_t note;
  };
  const std::vector<Item> items = {{5, 1}, {2, 2}, {2, 3}, {9, 4}};
  for (const auto& item : items) list.push(Event{NoteOn{0, 0, item.note, 1}, item.offset, 0});
  std::size_t allocations = 0;
  {
    // The counter lives only around the sort, so the allocations of the checks and expected values
    // stay out of the count.
    dobrix::testing::AllocCounter counter;
    list.ensure_sorted_by_offset();
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0u);
  const std::vector<Item> sorted = {{2, 2}, {2, 3}, {5, 1}, {9, 4}};
  ASSERT_EQ(list.size(), sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(list.events[i].sample_offset, sorted[i].offset) << i;
    EXPECT_EQ(std::get<NoteOn>(list.events[i].body).note, sorted[i].note) << i;
  }
  // Offsets compare as unsigned 32-bit numbers.
  EventList wide = EventList::with_capacity(4);
  // Read as signed, 0x80000000 would be negative and sort ahead of 1.
  wide.push(Event{NoteOn{0, 0, 1, 1}, 0x80000000u, 0});
  wide.push(Event{NoteOn{0, 0, 2, 1}, 1, 0});
  wide.ensure_sorted_by_offset();
  EXPECT_EQ(wide.events[0].sample_offset, 1u);
}

// A busy host's block: runs in reverse and ties between them, sorted twice over the same storage
// (the second time in the buffers the first one swapped in), always as a stable sort would.
TEST(EventListSysex, SortMatchesAStableSortOverReusedStorage) {
  // Each round pushes 512 + 256 + 1 = 769 events, which stays within 800.
  EventList list = EventList::with_capacity(800);
  for (int round = 0; round < 2; ++round) {
    list.clear();
    for (std::uint32_t i = 0; i < 512; ++i) {
      // Offsets fall from 511 to 0. The round number is the value, so events left over from the
      // first round would not match in the second.
      list.push(Event{ParamChange{i, double(round)}, 511 - i, 0});
    }
    for (std::uint32_t i = 0; i < 256; ++i) {
      // Offsets 511, 509 and so on down to 1, each tying with a parameter change pushed earlier.
      list.push(Event{NoteOff{0, 0, static_cast<std::uint8_t>(i % 128), 0}, 511 - 2 * i, 0});
    }
    list.push(Event{NoteOn{0, 0, 1, 1}, 0, 0});
    // Copied before the sort and outside the counter, since the copy itself allocates.
    std::vector<Event> expected = list.events;
    std::stable_sort(expected.begin(), expected.end(), [](const Event& a, const Event& b) {
      return a.sample_offset < b.sample_offset;
    });
    std::size_t allocations = 0;
    {
      dobrix::testing::AllocCounter counter;
      list.ensure_sorted_by_offset();
      allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u) << round;
    EXPECT_TRUE(list.events == expected) << round;
  }
}

TEST(EventListSysex, PushingWithinCapacityAllocatesNothing) {
  EventList list = EventList::with_capacity(64);
  const Bytes message(1000, 0x42);
  std::size_t allocations = 0;
  {
    dobrix::testing::AllocCounter counter;
    // Offsets run from 64 down to 1, so the sort has real work to do. The results of the pushes
    // are not looked at here; the size check below shows that all 64 were accepted.
    for (int i = 0; i < 64; ++i) list.push_sysex(static_cast<std::uint32_t>(64 - i), message);
    list.ensure_sorted_by_offset();
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(list.size(), 64u);
  EXPECT_EQ(list.events.front().sample_offset, 1u);
}

}  // namespace
}  // namespace varne
