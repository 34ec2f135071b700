/*
 * Checks how a host's MIDI, system exclusive and parameter calls turn into the events of the next
 * rendered block. The first test is a table: each case feeds a fresh unit, renders 512 frames and
 * compares the events that the fake context collected. The other two cover the immediate effect of
 * parameter changes and a message split over UMP packets, which go straight into the fake context.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/au/shim/tests/au_fake_component.h"
#include "framework/au/shim/tests/au_shim_harness.h"
#include "framework/core/ump.h"

namespace varne::au_shim::testing {
namespace {

// What a block of 512 frames hands the instrument after the host's calls in `feed`; system
// exclusive as its bytes.
struct InputCase {
  const char* what;
  // Called after initialisation and before the render, on the thread that renders.
  std::function<void(vau_unit)> feed;
  std::vector<Event> expected;                         // SysEx events compared by offset only
  std::vector<std::vector<std::uint8_t>> sysex = {};  // their bytes, in order
};

vau_parameter_event scheduled_ramp(std::uint32_t id, std::int32_t start, float from, float to) {
  vau_parameter_event e{};
  e.scope = VAU_SCOPE_GLOBAL;
  e.parameter = id;
  e.type = VAU_PARAM_EVENT_RAMPED;
  e.values.ramp = {start, 64, from, to};
  return e;
}

vau_parameter_event scheduled_value(std::uint32_t id, std::uint32_t offset, float value) {
  vau_parameter_event e{};
  e.parameter = id;
  e.type = VAU_PARAM_EVENT_IMMEDIATE;
  e.values.immediate = {offset, value};
  return e;
}

std::vector<Event> many_notes(std::size_t n) {
  std::vector<Event> events;
  // Velocity 1 and not 0, since a note-on with velocity 0 would arrive as a note-off.
  for (std::size_t i = 0; i < n; ++i) events.push_back(Event{NoteOn{0, 0, 60, 1}, 0, 0});
  return events;
}

TEST(AuInputEvents, HostCallsBecomeTheBlocksEvents) {
  const std::vector<std::uint8_t> long_message = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  const std::vector<InputCase> cases = {
      {"velocity 0 is a note-off",
       [](vau_unit u) { vau_unit_midi_event(u, 0x92, 60, 0, 3); },
       {Event{NoteOff{0, 2, 60, 0}, 3, 0}}},
      {"data bytes read as 7 bits, bend high then low",
       [](vau_unit u) {
         // Dropping the top bit turns 0xBC into 0x3C and 0xE4 into 0x64.
         vau_unit_midi_event(u, 0x91, 0xBC, 0xE4, 1);
         // The second data byte is the high part: 0x40 * 128 + 0x01 = 8193.
         vau_unit_midi_event(u, 0xE0, 0x01, 0x40, 2);
       },
       {Event{NoteOn{0, 1, 0x3C, 0x64}, 1, 0}, Event{PitchBend{8193, 0, 0}, 2, 0}}},
      {"a clock message is queued but makes no event",
       [](vau_unit u) { vau_unit_midi_event(u, 0xF8, 0, 0, 0); },
       {}},
      {"the 257th message of a cycle is dropped",
       [](vau_unit u) {
         for (int i = 0; i < 257; ++i) vau_unit_midi_event(u, 0x90, 60, 1, 0);
       },
       many_notes(256)},
      {"an empty system exclusive is ignored",
       [](vau_unit u) {
         // Only the start and end bytes, with no payload between them.
         const std::uint8_t bytes[] = {0xF0, 0xF7};
         vau_unit_sysex(u, bytes, 2);
       },
       {}},
      {"system exclusive without F0 and F7 arrives unchanged",
       [](vau_unit u) {
         const std::uint8_t bytes[] = {0x7E, 0x01};
         vau_unit_sysex(u, bytes, 2);
       },
       {Event{SysEx{0, 2}, 0, 0}},
       {{0x7E, 0x01}}},
      {"a ramp is its end value at its start",
       [](vau_unit u) {
         // The expected value is the float 0.8 widened to double, which is not equal to the double
         // literal 0.8.
         const vau_parameter_event ramp = scheduled_ramp(1, 10, 0.2f, 0.8f);
         vau_unit_schedule_parameters(u, &ramp, 1);
       },
       {Event{ParamChange{1, double(0.8f)}, 10, 0}}},
      {"a change and a note-off past the block land on its last frame",
       [](vau_unit u) {
         // Offset 600 lies outside the 512 frames, so both events are moved to 511. The change is
         // scheduled first but expected second, because the fake block adds MIDI before
         // parameters.
         const vau_parameter_event late = scheduled_value(3, 600, 0.25f);
         vau_unit_schedule_parameters(u, &late, 1);
         vau_unit_midi_event(u, 0x80, 60, 0, 600);
       },
       {Event{NoteOff{0, 0, 60, 0}, 511, 0}, Event{ParamChange{3, 0.25}, 511, 0}}},
      {"SetParameter on the render thread is queued",
       [](vau_unit u) {
         const vau_parameter_event none{};
         vau_unit_schedule_parameters(u, &none, 0);  // records this thread as the render thread
         vau_unit_set_parameter(u, 1, VAU_SCOPE_GLOBAL, 0, 0.5f, 7);
       },
       {Event{ParamChange{1, 0.5}, 7, 0}}},
      {"SetParameter off the render thread only sets the value",
       [](vau_unit u) {
         const vau_parameter_event none{};
         // Makes the test's own thread the render thread, so the new thread below is certainly a
         // different one.
         vau_unit_schedule_parameters(u, &none, 0);
         // Joined at once, so the call is over before the block is rendered.
         std::thread([u] { vau_unit_set_parameter(u, 1, VAU_SCOPE_GLOBAL, 0, 0.5f, 7); }).join();
       },
       {}},
      {"a full parameter queue merges into the latest change of the id",
       [](vau_unit u) {
         std::vector<vau_parameter_event> changes;
         // Fills the queue with 512 changes, id 2 at even and id 3 at odd positions. The latest
         // entry of id 2 is therefore number 510, and the extra change for id 2 overwrites its
         // value with 1 and its offset with 3.
         for (std::uint32_t i = 0; i < 512; ++i) changes.push_back(scheduled_value(2 + i % 2, i, 0.0f));
         changes.push_back(scheduled_value(2, 3, 1.0f));
         changes.push_back(scheduled_value(9, 4, 1.0f));  // no entry of its id: dropped
         vau_unit_schedule_parameters(u, changes.data(), static_cast<std::uint32_t>(changes.size()));
       },
       [] {
         std::vector<Event> events;
         for (std::uint32_t i = 0; i < 512; ++i) {
           const bool merged = i == 510;
           events.push_back(Event{ParamChange{2 + i % 2, merged ? 1.0 : 0.0}, merged ? 3 : i, 0});
         }
         // Has to be stable: the merged entry now shares offset 3 with entry 3, a change of id 3,
         // and stays behind it because it was queued later.
         std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
           return a.sample_offset < b.sample_offset;
         });
         return events;
       }()},
      {"events are ordered by offset, equal offsets in arrival order",
       [](vau_unit u) {
         // The note is sent first but lies later in the block. The two controller changes share
         // offset 2, so only their arrival order tells them apart.
         vau_unit_midi_event(u, 0x90, 60, 100, 5);
         vau_unit_midi_event(u, 0xB0, 1, 10, 2);
         vau_unit_midi_event(u, 0xB0, 1, 20, 2);
       },
       {Event{ControlChange{0, 0, 1, 10}, 2, 0}, Event{ControlChange{0, 0, 1, 20}, 2, 0},
        Event{NoteOn{0, 0, 60, 100}, 5, 0}}},
  };
  for (const InputCase& c : cases) {
    // A new component and harness for each case, so no queued event or recorded render thread
    // carries over.
    FakeComponent component;
    ShimHarness harness(component);
    vau_unit unit = harness.open();
    ASSERT_EQ(harness.initialize(unit), VAU_OK) << c.what;
    c.feed(unit);
    HostBuffers out(512);
    ASSERT_EQ(harness.render(unit, 512, out), VAU_OK) << c.what;
    const FakeContext& context = harness.context(unit);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(context.events.size(), c.expected.size()) << c.what;
    std::size_t sysex = 0;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const Event& got = context.events.events[i];
      // A SysEx event only refers to bytes kept in the event list, so the payload is fetched from
      // there and compared with the case's next entry in sysex instead of comparing the bodies.
      if (std::holds_alternative<SysEx>(c.expected[i].body)) {
        ASSERT_LT(sysex, c.sysex.size()) << c.what;
        const auto bytes = context.events.sysex_bytes(got);
        ASSERT_TRUE(bytes) << c.what;
        EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin(), bytes->end()), c.sysex[sysex++])
            << c.what;
        EXPECT_EQ(got.sample_offset, c.expected[i].sample_offset) << c.what;
      } else {
        EXPECT_EQ(got, c.expected[i]) << c.what << " event " << i;
      }
    }
  }
}

TEST(AuInputEvents, RampAndImmediateChangesApplyAtOnce) {
  FakeComponent component;
  ShimHarness harness(component);
  vau_unit unit = harness.open();
  const vau_parameter_event ramp = scheduled_ramp(1, 10, 0.2f, 0.8f);
  // The unit is neither initialised nor rendered here, so the value read back below can only come
  // from the schedule call itself, and it is the ramp's end value.
  ASSERT_EQ(vau_unit_schedule_parameters(unit, &ramp, 1), VAU_OK);
  float value = 0.0f;
  ASSERT_EQ(vau_unit_get_parameter(unit, 1, VAU_SCOPE_GLOBAL, 0, &value), VAU_OK);
  EXPECT_EQ(value, 0.8f);
  // Before any render or schedule no thread is the render thread: nothing is queued.
  FakeComponent fresh;
  ShimHarness second(fresh);
  vau_unit other = second.open();
  ASSERT_EQ(second.initialize(other), VAU_OK);
  ASSERT_EQ(vau_unit_set_parameter(other, 1, VAU_SCOPE_GLOBAL, 0, 0.3f, 0), VAU_OK);
  HostBuffers out(64);
  ASSERT_EQ(second.render(other, 64, out), VAU_OK);
  // The block's params hold queued changes and set_calls holds direct ones, so together the two
  // checks show that the value was set without being queued.
  EXPECT_TRUE(second.context(other).params.empty());
  EXPECT_EQ(second.context(other).set_calls.back(), (std::pair<std::uint32_t, double>{1, 0.3f}));
}

TEST(AuInputEvents, SystemExclusiveOverThreePacketsIsOneMessage) {
  FakeComponent component;
  ShimHarness harness(component);
  vau_unit unit = harness.open();
  ASSERT_EQ(harness.initialize(unit), VAU_OK);
  const std::vector<std::uint8_t> message = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  FakeContext& context = harness.context(unit);
  // A packet carries at most 6 bytes, so the 13 bytes take 3 packets, placed at offsets 4, 5 and
  // 6.
  for (std::size_t i = 0; i < ump::sysex7_packet_count(message.size()); ++i) {
    const auto packet = *ump::encode_sysex7_packet(0, message, i);
    context.ump_next.push_back(AuUmpEntry{static_cast<std::uint32_t>(4 + i), {packet[0], packet[1], 0, 0}});
  }
  // A MIDI 2.0 program change with a bank is the MIDI 1.0 bank select and program change.
  context.ump_next.push_back(AuUmpEntry{20, {0x40C30001, 0x05000102, 0, 0}});
  HostBuffers out(64);
  ASSERT_EQ(harness.render(unit, 64, out), VAU_OK);
  ASSERT_EQ(context.events.size(), 3u);
  const Event& sysex = context.events.events[0];
  EXPECT_EQ(sysex.sample_offset, 6u) << "the offset of the packet that completed it";
  const auto bytes = context.events.sysex_bytes(sysex);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin(), bytes->end()), message);
  // Channel 3 comes from the first word, 0x40C30001. In the second, 0x05000102, the top byte is
  // program 5 and the third byte is the bank value 1. Bank select has to precede the program
  // change at the same offset, as it only takes effect with the program change that follows.
  EXPECT_EQ(context.events.events[1], (Event{ControlChange{0, 3, 0, 1}, 20, 0}));
  EXPECT_EQ(context.events.events[2], (Event{ProgramChange{0, 3, 5}, 20, 0}));
}

}  // namespace
}  // namespace varne::au_shim::testing
