// Instances opened, played and closed at once, over and over, while their notifier threads tell
// the host about a program change's parameters: closing must wait for the notifier before the
// runtime and the parameters go.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "framework/au/platform/vau_platform.h"
#include "instrument/plugin/au/tests/au_library.h"

namespace dobrix::au_test {
namespace {

std::atomic<std::uint64_t> lifecycle_events{0};

// Reads the value back inside the notification, as hosts do: a listener call that reaches into
// the instance while it may be closing.
void lifecycle_listen(void*, const vau_event* event) {
  float value = 0.0f;
  if (event->type == VAU_EVENT_PARAMETER_VALUE) {
    vau_unit_get_parameter(event->unit, event->id, VAU_SCOPE_GLOBAL, 0, &value);
  }
  lifecycle_events.fetch_add(1, std::memory_order_relaxed);
}

vau_status lifecycle_render(vau_unit unit, std::vector<float>& left, std::vector<float>& right) {
  struct {
    std::uint32_t count;
    std::array<vau_buffer, 2> buffers;
  } list{2, {vau_buffer{1, 512 * 4, left.data()}, vau_buffer{1, 512 * 4, right.data()}}};
  vau_time_stamp stamp{};
  stamp.flags = VAU_TIME_SAMPLE_VALID;
  std::uint32_t flags = 0;
  return vau_unit_render(unit, &flags, &stamp, 0, 512, reinterpret_cast<vau_buffer_list*>(&list));
}

TEST(AuLifecycleThreads, OpenPlayAProgramChangeAndCloseAtOnce) {
  void* handle = open_library();
  ASSERT_NE(handle, nullptr);
  auto factory = symbol<vau_factory_fn>(handle, "VarneAUFactory");
  ASSERT_NE(factory, nullptr);
  vau_listener_add(&lifecycle_listen, nullptr);
  std::vector<float> left(512);
  std::vector<float> right(512);
  const double rate = 48000.0;
  const std::uint32_t frames = 512;
  // An initialized instance at 48 kHz with 512-frame blocks, or null.
  const auto open_unit = [&]() -> vau_unit {
    vau_unit unit = nullptr;
    const vau_component_description description{};
    if (vau_unit_new(factory, &description, &unit) != VAU_OK) return nullptr;
    vau_unit_set_property(unit, VAU_PROP_SAMPLE_RATE, VAU_SCOPE_GLOBAL, 0, &rate, sizeof rate);
    vau_unit_set_property(unit, VAU_PROP_MAXIMUM_FRAMES_PER_SLICE, VAU_SCOPE_GLOBAL, 0, &frames,
                          sizeof frames);
    if (vau_unit_initialize(unit) != VAU_OK) {
      vau_unit_dispose(unit);
      return nullptr;
    }
    return unit;
  };
  for (int cycle = 0; cycle < 200; ++cycle) {
    vau_unit unit = open_unit();
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(vau_unit_midi_event(unit, 0xC0, static_cast<std::uint32_t>(cycle % 8), 0, 0), VAU_OK);
    ASSERT_EQ(lifecycle_render(unit, left, right), VAU_OK);
    vau_unit_dispose(unit);
    vau_main_drain();
  }
  // Closing at once may beat every notice under load (a program change can also wait a block
  // for room to retire the old kit), so one more instance plays until its notices arrive.
  vau_unit unit = open_unit();
  ASSERT_NE(unit, nullptr);
  lifecycle_events.store(0);
  ASSERT_EQ(vau_unit_midi_event(unit, 0xC0, 3, 0, 0), VAU_OK);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (lifecycle_events.load() == 0 && std::chrono::steady_clock::now() < end) {
    ASSERT_EQ(lifecycle_render(unit, left, right), VAU_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  vau_unit_dispose(unit);
  vau_main_drain();
  vau_listener_remove(&lifecycle_listen, nullptr);
  EXPECT_GT(lifecycle_events.load(), 0u) << "the notifiers reached the host";
}

}  // namespace
}  // namespace dobrix::au_test
