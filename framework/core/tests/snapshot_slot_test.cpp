/*
 * Checks a slot that keeps snapshot bytes on two sides: a lane filled by publish, which runs a
 * writer callback, and a stored copy set through store_arc or a SnapshotPublisher. Both sides
 * raise one shared change count, and read_offthread returns the side that changed last. Steps
 * within a test build on each other, so their order matters. The last two tests cover how a
 * shell's state is read through its slot, and which ids a MeterStore accepts.
 */
#include "framework/core/snapshot_slot.h"

#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/core/meter_store.h"
#include "framework/core/plugin_runtime.h"
#include "framework/core/static_shell.h"
#include "framework/core/tests/stub_logic.h"
#include "testing/alloc_counter.h"

namespace varne {
namespace {

using Bytes = SnapshotSlot::Bytes;

// The writer keeps a reference, so the bytes must outlive it. It appends, so exact read-backs
// after several publishes also show that each writer starts from an empty buffer.
auto writes(const Bytes& bytes) {
  return [&bytes](Bytes& out) { out.insert(out.end(), bytes.begin(), bytes.end()); };
}

TEST(SnapshotSlot, UnchangedBytesMakeNoNewVersion) {
  auto slot = SnapshotSlot::with_capacity(64);
  EXPECT_FALSE(slot->is_supported());
  const Bytes a{1, 2, 3};
  const Bytes b{1, 2, 4};
  struct Step {
    const Bytes* bytes;
    std::uint64_t changes;
  };
  // Only the bytes last held are compared, so returning to a in the final step counts as a third
  // change although a was published before.
  const std::vector<Step> steps = {{&a, 1}, {&a, 1}, {&b, 2}, {&a, 3}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    auto write = writes(*steps[i].bytes);
    EXPECT_TRUE(slot->publish(write)) << "step " << i;
    EXPECT_EQ(slot->changes(), steps[i].changes) << "step " << i;
  }
  EXPECT_TRUE(slot->is_supported());
  EXPECT_EQ(slot->read_offthread(), a);
}

TEST(SnapshotSlot, OffthreadReadGivesWhicheverSideChangedLast) {
  auto slot = SnapshotSlot::with_capacity(64);
  const Bytes a{1}, b{2}, c{3};
  slot->store_arc(a);
  EXPECT_EQ(slot->read_offthread(), a);
  auto write_b = writes(b);
  slot->publish(write_b);  // e.g. a kit loaded on the audio thread after the last store
  EXPECT_EQ(slot->read_offthread(), b);
  slot->publish(write_b);  // unchanged bytes leave the lane's age alone
  slot->store_arc(c);
  EXPECT_EQ(slot->read_offthread(), c);
  // The lane still holds b from before the store of c, so this publish changes nothing and c stays
  // the newest.
  slot->publish(write_b);
  EXPECT_EQ(slot->read_offthread(), c) << "same bytes as the lane already held are no news";
}

TEST(SnapshotSlot, PublishWhileAnotherThreadHoldsTheLaneIsSkipped) {
  auto slot = SnapshotSlot::with_capacity(64);
  std::latch inside(1);
  std::latch release(1);
  std::thread holder([&] {
    auto hold = [&](Bytes& out) {
      out.push_back(9);
      inside.count_down();
      release.wait();
    };
    slot->publish(hold);
  });
  // Wait until the holder is inside its writer; otherwise this thread could publish first and the
  // lane would not be busy.
  inside.wait();
  const Bytes other{7};
  auto write = writes(other);
  // A publish that waited for the lane would hang here, because the holder is released only
  // further down.
  EXPECT_FALSE(slot->publish(write));
  EXPECT_EQ(slot->changes(), 0u);
  release.count_down();
  holder.join();
  EXPECT_EQ(slot->changes(), 1u);
}

TEST(SnapshotSlot, ThrowingWriterBreaksTheLaneButNotTheStoredCopy) {
  auto slot = SnapshotSlot::with_capacity(64);
  auto fail = [](Bytes&) { throw std::runtime_error("writer failed"); };
  EXPECT_THROW(slot->publish(fail), std::runtime_error);
  const Bytes bytes{1};
  auto write = writes(bytes);
  // Refused twice to show that the failure lasts: one refused publish does not reset the lane.
  EXPECT_FALSE(slot->publish(write));
  EXPECT_FALSE(slot->publish(write));
  slot->store_arc(Bytes{4, 5});
  EXPECT_EQ(slot->read_offthread(), (Bytes{4, 5}));
  EXPECT_TRUE(slot->is_supported());
}

TEST(SnapshotSlot, StoreReplacesTheStoredCopyAndCountsAChange) {
  auto slot = SnapshotSlot::with_capacity(8);
  SnapshotPublisher publisher(slot);
  publisher.publish(Bytes{1});
  // Unlike the lane, the stored side does not compare bytes, so storing the same byte again brings
  // the count to 2.
  publisher.publish(Bytes{1});
  EXPECT_EQ(slot->changes(), 2u);
  EXPECT_EQ(slot->read_offthread(), Bytes{1});
}

TEST(SnapshotSlot, ReplaceStoredOnlyReplacesAHeldCopy) {
  auto slot = SnapshotSlot::with_capacity(64);
  EXPECT_FALSE(slot->replace_stored(std::make_shared<const Bytes>(Bytes{1})));
  EXPECT_EQ(slot->changes(), 0u);
  EXPECT_FALSE(slot->read_offthread().has_value());

  slot->store_arc(Bytes{2});
  EXPECT_TRUE(slot->replace_stored(std::make_shared<const Bytes>(Bytes{3})));
  EXPECT_EQ(slot->changes(), 2u);
  EXPECT_EQ(slot->read_offthread(), Bytes{3});
}

TEST(SnapshotSlot, ChangedPublishWithinCapacityAllocatesNothing) {
  constexpr std::size_t kBytes = 65536;
  auto slot = SnapshotSlot::with_capacity(kBytes);
  Bytes first(kBytes, 1);
  Bytes second(kBytes, 2);
  auto write_first = writes(first);
  auto write_second = writes(second);
  // This publish fills the slot to its full capacity before counting starts, so only later
  // publishes must be free of allocations.
  ASSERT_TRUE(slot->publish(write_first));
  std::size_t allocations = 0;
  {
    dobrix::testing::AllocCounter counter;
    slot->publish(write_second);
    slot->publish(write_first);
    slot->publish(write_first);
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(slot->changes(), 3u);
}

TEST(SnapshotSlot, OffthreadStateComesFromTheSlotElseFromTheRuntime) {
  auto shell = StaticShell<stub::StubLogic, stub::RecordingParams>::create();
  EXPECT_EQ(shell->snapshot_slot()->read_offthread(), (Bytes{'k', 'i', 't'}))
      << "creation publishes the first snapshot";
  EXPECT_EQ(read_custom_state_offthread(*shell), (Bytes{'k', 'i', 't'}));
  // Only the slot gets the new bytes, not the logic, so reading them back shows that the slot
  // takes precedence.
  SnapshotPublisher(shell->snapshot_slot()).publish(Bytes{'n', 'e', 'w'});
  EXPECT_EQ(read_custom_state_offthread(*shell), (Bytes{'n', 'e', 'w'}));
}

TEST(SnapshotSlot, MeterIdsAddressTheirCellsOnly) {
  auto meters = MeterStore::create();
  struct Case {
    std::uint32_t id;
    float expected;
  };
  // Valid ids run from 0x1000000 to 0x10000FF, which is 256 cells. The ids just outside and at
  // both ends of the 32-bit range show that a foreign write is dropped, not wrapped into a cell,
  // and reads as 0.
  const std::vector<Case> cases = {
      {0x1000000, 1.0f}, {0x10000FF, 1.0f}, {0x1000100, 0.0f},
      {0x0FFFFFF, 0.0f}, {0, 0.0f},         {0xFFFFFFFF, 0.0f},
  };
  std::size_t allocations = 0;
  {
    dobrix::testing::AllocCounter counter;
    for (const auto& c : cases) meters->write(c.id, 1.0f);
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0u);
  for (const auto& c : cases) EXPECT_EQ(meters->read(c.id), c.expected) << std::hex << c.id;
}

}  // namespace
}  // namespace varne
