// Host threads queue MIDI and parameter changes and change the render notifiers while another
// thread renders: what a block takes must be records that were written whole, and every notifier
// called must be a pair that was registered together.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "framework/au/shim/tests/au_fake_component.h"
#include "framework/au/shim/tests/au_shim_harness.h"

namespace varne::au_shim::testing {
namespace {

constexpr std::uint32_t kQueueFrames = 64;
constexpr std::uint32_t kQueueBlocks = 4000;

// A MIDI message whose status byte checks its two data bytes, so a record mixed from two shows.
struct QueueMidi {
  std::uint8_t status, data1, data2;
};
QueueMidi queue_midi(std::uint32_t k) {
  const auto d1 = static_cast<std::uint8_t>(k & 0x7F);
  const auto d2 = static_cast<std::uint8_t>(k >> 7 & 0x7F);
  return {static_cast<std::uint8_t>(0x80 | ((d1 * 3 + d2) & 0x7F)), d1, d2};
}

// The two kinds of render notifier: each must be called with its own kind of user.
struct QueueNotifierCheck {
  std::atomic<std::uint32_t> calls{0};
  std::atomic<std::uint32_t> mismatched{0};
};
QueueNotifierCheck queue_notifier_check;

template <int Kind>
vau_status queue_notifier(void* user, std::uint32_t* flags, const vau_time_stamp*, std::uint32_t,
                          std::uint32_t, vau_buffer_list*) {
  queue_notifier_check.calls.fetch_add(1, std::memory_order_relaxed);
  const bool phase = (*flags & (VAU_RENDER_PRE | VAU_RENDER_POST)) != 0;
  if (*static_cast<const int*>(user) != Kind || !phase) {
    queue_notifier_check.mismatched.fetch_add(1, std::memory_order_relaxed);
  }
  return VAU_OK;
}

TEST(AuShimThreads, RenderTakesWholeRecordsWhileHostThreadsQueueAndChangeNotifiers) {
  FakeComponent component;
  ShimHarness harness(component);
  vau_unit unit = harness.open();
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(harness.initialize(unit, kQueueFrames), VAU_OK);
  FakeContext& context = harness.context(unit);

  // The host threads run until the render thread has rendered its blocks and seen each of them
  // get on with its work.
  std::atomic<bool> stop{false};
  std::atomic<std::uint32_t> midi_sent{0};
  std::atomic<std::uint32_t> batches_sent{0};
  std::atomic<std::uint32_t> rounds{0};
  std::thread midi([&] {
    for (std::uint32_t k = 0; !stop.load(); ++k) {
      const QueueMidi m = queue_midi(k);
      vau_unit_midi_event(unit, m.status, m.data1, m.data2, k % kQueueFrames);
      midi_sent.fetch_add(1);
      if (k % 16 == 0) std::this_thread::yield();
    }
  });
  // Offsets inside the block, so that Render keeps them: each one follows from its id.
  std::thread params([&] {
    std::array<vau_parameter_event, 16> batch{};
    for (std::uint32_t k = 0; !stop.load(); k += batch.size()) {
      for (std::uint32_t i = 0; i < batch.size(); ++i) {
        batch[i] = vau_parameter_event{};
        batch[i].parameter = k + i;
        batch[i].type = VAU_PARAM_EVENT_IMMEDIATE;
        batch[i].values.immediate = {(k + i) % kQueueFrames, float(k + i)};
      }
      vau_unit_schedule_parameters(unit, batch.data(), static_cast<std::uint32_t>(batch.size()));
      batches_sent.fetch_add(1);
      std::this_thread::yield();
    }
  });
  std::array<int, 8> first_kind{};
  std::array<int, 8> second_kind{};
  first_kind.fill(1);
  second_kind.fill(2);
  std::thread notifiers([&] {
    while (!stop.load()) {
      for (std::size_t i = 0; i < first_kind.size(); ++i) {
        vau_unit_add_render_notify(unit, &queue_notifier<1>, &first_kind[i]);
        vau_unit_add_render_notify(unit, &queue_notifier<2>, &second_kind[i]);
      }
      std::this_thread::yield();
      // Removing from the front moves every later entry down under the render thread's copy;
      // the next round adds the removed pairs again behind the ones left.
      const std::size_t removed = rounds.load() % first_kind.size() + 1;
      for (std::size_t i = 0; i < removed; ++i) {
        vau_unit_remove_render_notify(unit, &queue_notifier<1>, &first_kind[i]);
        vau_unit_remove_render_notify(unit, &queue_notifier<2>, &second_kind[i]);
      }
      rounds.fetch_add(1);
      std::this_thread::yield();
    }
  });

  // The render thread is this one; the fake block's records are read only here.
  HostBuffers out(kQueueFrames);
  std::uint32_t blocks = 0;
  std::size_t midi_taken = 0;
  std::size_t params_taken = 0;
  std::size_t torn = 0;
  auto take = [&] {
    ASSERT_EQ(harness.render(unit, kQueueFrames, out), VAU_OK);
    ++blocks;
    ASSERT_LE(context.midi.size(), 256u);
    ASSERT_LE(context.params.size(), 512u);
    for (const AuMidiEvent& e : context.midi) {
      const QueueMidi m = queue_midi(std::uint32_t(e.data1) | std::uint32_t(e.data2) << 7);
      torn += e.status != m.status || e.offset >= kQueueFrames;
    }
    // A change's id and offset travel in one word; its value in another may be a newer change's.
    for (const AuParamEvent& e : context.params) torn += e.offset != e.id % kQueueFrames;
    midi_taken += context.midi.size();
    params_taken += context.params.size();
  };
  for (std::uint32_t i = 0; i < kQueueBlocks; ++i) take();
  while (midi_sent.load() < 10 * kQueueBlocks || batches_sent.load() < 200 || rounds.load() < 100) {
    take();
    std::this_thread::yield();
  }
  stop.store(true);
  midi.join();
  params.join();
  notifiers.join();
  take();

  EXPECT_EQ(torn, 0u);
  EXPECT_GT(midi_taken, 0u);
  EXPECT_GT(params_taken, 0u);
  EXPECT_EQ(context.blocks, blocks);
  EXPECT_EQ(queue_notifier_check.mismatched.load(), 0u)
      << "of " << queue_notifier_check.calls.load() << " notifier calls";
}

}  // namespace
}  // namespace varne::au_shim::testing
