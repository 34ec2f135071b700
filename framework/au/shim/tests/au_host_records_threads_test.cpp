// A host that sets its callbacks, the input's render callback and the MIDI output callback on
// one thread while another renders: every procedure Render calls must get the user data that was
// set with it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "framework/au/shim/tests/au_fake_component.h"
#include "framework/au/shim/tests/au_shim_harness.h"

namespace varne::au_shim::testing {
namespace {

constexpr std::uint32_t kRecordFrames = 64;
constexpr std::uint32_t kRecordBlocks = 3000;

// Counts calls and wrong pairings. The user pointer must lead to an int holding the Kind of the
// procedure that was set with it; any other number means that a procedure and its user data came
// from different calls. Relaxed order is enough, as the counters guard no other data.
struct RecordCheck {
  std::atomic<std::uint32_t> calls{0};
  std::atomic<std::uint32_t> mismatched{0};
  void saw(const void* user, int kind) {
    calls.fetch_add(1, std::memory_order_relaxed);
    if (*static_cast<const int*>(user) != kind) mismatched.fetch_add(1, std::memory_order_relaxed);
  }
};
RecordCheck record_check;

// The template parameter makes a separate function for each Kind, so a procedure knows by itself
// which user data belongs to it.
template <int Kind>
vau_status record_beat(void* user, double* beat, double* tempo) {
  record_check.saw(user, Kind);
  *beat = 0.0;
  *tempo = 120.0;
  return VAU_OK;
}

template <int Kind>
vau_status record_state2(void* user, bool*, bool*, bool*, double*, bool*, double*, double*) {
  record_check.saw(user, Kind);
  return VAU_OK;
}

template <int Kind>
vau_status record_input(void* user, std::uint32_t*, const vau_time_stamp*, std::uint32_t,
                        std::uint32_t, vau_buffer_list*) {
  record_check.saw(user, Kind);
  return VAU_OK;
}

template <int Kind>
vau_status record_midi_out(void* user, const vau_time_stamp*, std::uint32_t,
                           const vau_midi_packet_list*) {
  record_check.saw(user, Kind);
  return VAU_OK;
}

template <int Kind>
void set_records(vau_unit unit, int* user) {
  // All three records get procedures of the same Kind and the same user pointer, so one call moves
  // the unit from one consistent set to the other.
  const vau_host_callbacks host{user, &record_beat<Kind>, nullptr, nullptr, &record_state2<Kind>};
  vau_unit_set_property(unit, VAU_PROP_HOST_CALLBACKS, VAU_SCOPE_GLOBAL, 0, &host, sizeof host);
  const vau_render_callback input{&record_input<Kind>, user};
  vau_unit_set_property(unit, VAU_PROP_SET_RENDER_CALLBACK, VAU_SCOPE_INPUT, 0, &input,
                        sizeof input);
  const vau_midi_output_callback midi{&record_midi_out<Kind>, user};
  vau_unit_set_property(unit, VAU_PROP_MIDI_OUTPUT_CALLBACK, VAU_SCOPE_GLOBAL, 0, &midi,
                        sizeof midi);
}

TEST(AuShimThreads, RenderCallsEachHostProcedureWithItsOwnUserData) {
  FakeComponent component;
  // The fake's constructor sets neither input channels nor MIDI output, and the input and MIDI
  // output procedures need them.
  component.descriptor.main_input_channels = 2;
  component.descriptor.midi_output = 1;
  ShimHarness harness(component);
  vau_unit unit = harness.open();
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(harness.initialize(unit, kRecordFrames), VAU_OK);
  harness.context(unit).output.push(Event{ProgramChange{0, 1, 9}, 0, 0});  // sent every block

  int first = 1;
  int second = 2;
  // Set once before the thread starts, so that even the first block has procedures to call.
  set_records<1>(unit, &first);
  std::atomic<bool> stop{false};
  std::atomic<std::uint32_t> sets{0};
  std::thread host([&] {
    while (!stop.load()) {
      set_records<1>(unit, &first);
      std::this_thread::yield();
      set_records<2>(unit, &second);
      // Counts full rounds, in which both kinds have been set.
      sets.fetch_add(1);
      std::this_thread::yield();
    }
  });
  HostBuffers out(kRecordFrames);
  std::uint32_t blocks = 0;
  // Both limits must be reached, 3000 blocks and 1000 rounds, so a host thread that starts late
  // still overlaps with rendering.
  while (blocks < kRecordBlocks || sets.load() < 1000) {
    ASSERT_EQ(harness.render(unit, kRecordFrames, out), VAU_OK);
    ++blocks;
  }
  stop.store(true);
  // The thread uses first and second by reference, so it has to end before they go out of scope.
  host.join();
  // Without this check the test would also pass if no procedure had ever been called.
  EXPECT_GE(record_check.calls.load(), 100u) << blocks << " blocks";
  EXPECT_EQ(record_check.mismatched.load(), 0u);
}

}  // namespace
}  // namespace varne::au_shim::testing
