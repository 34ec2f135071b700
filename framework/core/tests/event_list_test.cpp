/*
 * Checks what an event list does with pushes once its bound is reached, and that its storage is
 * reserved up front. The tests fill a small bounded list, push further events and look at the size
 * and the surviving entries. When full, a parameter change updates a matching entry or is
 * appended, note-offs are appended and the other kinds tried are dropped. An unbounded list
 * appends everything.
 */
#include "framework/core/event_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/alloc_counter.h"

namespace varne {
namespace {

Event at(std::uint32_t offset, EventBody body) { return Event{body, offset, 0}; }

const EventBody kNoteOn = NoteOn{0, 0, 36, 100};
const EventBody kNoteOff = NoteOff{0, 0, 36, 0};

TEST(EventList, FullBoundedListCoalescesParamsKeepsNoteOffsDropsTheRest) {
  EventList list = EventList::with_capacity(2);
  list.push(at(3, ParamChange{7, 0.1}));
  list.push(at(4, kNoteOn));

  // The steps share one list, so each length includes the effect of the steps before it and their
  // order matters.
  struct Step {
    const char* what;
    Event event;
    std::size_t length;
  };
  const std::vector<Step> steps = {
      {"id 7 again coalesces", at(10, ParamChange{7, 0.9}), 2},
      {"id 8 goes beyond the bound", at(11, ParamChange{8, 0.5}), 3},
      {"note-on dropped", at(12, kNoteOn), 3},
      {"note-off kept", at(13, kNoteOff), 4},
      {"MIDI 2.0 note-off kept", at(14, NoteOff2{0, 0, 36, 0, 0, 0}), 5},
      {"controller dropped", at(15, ControlChange{0, 0, 1, 64}), 5},
      {"transport dropped", at(15, TransportUpdate{}), 5},
      {"sysex dropped", at(15, SysEx{0, 3}), 5},
      {"id 8 again coalesces with its overflow", at(16, ParamChange{8, 0.25}), 5},
  };
  for (const auto& step : steps) {
    list.push(step.event);
    EXPECT_EQ(list.size(), step.length) << step.what;
  }
  // The push at offset 10 changed the value to 0.9 but left the event at offset 3.
  EXPECT_EQ(list.events[0], at(3, ParamChange{7, 0.9})) << "value updated, offset kept";
  // Index 2 is the entry for id 8 that was added past the bound; 0.25 replaced its 0.5 in place.
  EXPECT_EQ(list.events[2], at(11, ParamChange{8, 0.25}));
  EXPECT_EQ(list.events[3], at(13, kNoteOff));
}

// The second push does not coalesce, because the list still has room. The third finds it full and
// updates the entry at offset 5, leaving the older match at offset 0 with 0.1.
TEST(EventList, CoalescingUpdatesOnlyTheNewestMatch) {
  EventList list = EventList::with_capacity(2);
  list.push(at(0, ParamChange{7, 0.1}));
  list.push(at(5, ParamChange{7, 0.2}));
  list.push(at(9, ParamChange{7, 0.3}));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.events[0], at(0, ParamChange{7, 0.1}));
  EXPECT_EQ(list.events[1], at(5, ParamChange{7, 0.3}));
}

TEST(EventList, PerNoteChangesMatchIdAndNote) {
  // With a bound of 1, the first push fills the list and each later one has to look for a match.
  EventList list = EventList::with_capacity(1);
  list.push(at(0, PerNoteParamChange{5, -1, 0.1}));
  list.push(at(1, PerNoteParamChange{5, 60, 0.2}));  // not the same note: beyond the bound
  list.push(at(2, PerNoteParamChange{5, 60, 0.3}));  // coalesces with the one above
  list.push(at(3, ParamChange{5, 0.4}));             // another kind: beyond the bound
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.events[0], at(0, PerNoteParamChange{5, -1, 0.1}));
  EXPECT_EQ(list.events[1], at(1, PerNoteParamChange{5, 60, 0.3}));
}

TEST(EventList, UnboundedListAppendsEverything) {
  EventList list;
  // The same id 100 times over: without a bound nothing is ever full, so nothing coalesces.
  for (int i = 0; i < 100; ++i) list.push(at(0, ParamChange{7, double(i)}));
  list.push(at(0, kNoteOn));
  EXPECT_EQ(list.size(), 101u);
}

TEST(EventList, ReserveNeverLowersTheBound) {
  EventList list = EventList::with_capacity(2);
  list.reserve_events(10);
  EXPECT_EQ(list.max_events, 10u);
  EXPECT_GE(list.events.capacity(), 10u);
  // A smaller request is not an error; it leaves the bound at 10.
  list.reserve_events(1);
  EXPECT_EQ(list.max_events, 10u);
}

TEST(EventList, ClearEmptiesEventsAndPoolKeepingStorage) {
  EventList list = EventList::with_capacity(4);
  EXPECT_GE(list.sysex.capacity(), EventList::kSysexLimit);
  list.push(at(0, kNoteOn));
  // Filled directly, with no event referring to it, so clear has to empty the pool in its own
  // right.
  list.sysex.assign({0xF0, 1, 2});
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(list.sysex.empty());
  EXPECT_GE(list.events.capacity(), 4u);
  EXPECT_GE(list.sysex.capacity(), EventList::kSysexLimit);
}

TEST(EventList, PushesWithinReservedStorageAllocateNothing) {
  EventList list = EventList::with_capacity(256);
  std::size_t allocations = 0;
  {
    dobrix::testing::AllocCounter counter;
    // Fills the list to its bound with distinct ids, so none of these can coalesce.
    for (std::uint32_t i = 0; i < 256; ++i) list.push(at(i, ParamChange{i, 0.5}));
    // This event and the one for id 999 bring the list to 258 entries, so the reserved storage has
    // to reach past the bound of 256.
    list.push(at(256, kNoteOff));               // beyond the bound
    list.push(at(257, ParamChange{3, 0.75}));   // coalesces
    list.push(at(258, ParamChange{999, 0.1}));  // beyond the bound, no match
    list.push(at(259, kNoteOn));                // dropped
    list.clear();
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0u);
}

}  // namespace
}  // namespace varne
