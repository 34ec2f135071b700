/*
 * Checks that owners given to a handover stay alive until a drain, which may be called directly,
 * run by a pool worker or come with destruction. Giving must neither allocate nor free, and a full
 * ring must refuse without taking the owner. Counted allocations, weak pointers and a recording
 * deleter show when and where the freeing happens.
 */
#include "framework/utils/handover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "testing/alloc_counter.h"

namespace varne {
namespace {

// A shared int whose deleter writes down the thread that freed it.
struct Watched {
  std::atomic<bool> freed{false};
  std::thread::id freed_on;

  std::shared_ptr<int> make(int value) {
    return std::shared_ptr<int>(new int(value), [this](int* p) {
      freed_on = std::this_thread::get_id();
      delete p;
      // Set last, so that a thread which sees true can read `freed_on` without a race.
      freed.store(true);
    });
  }
};

TEST(Handover, OwnersWaitForTheDrainAndGivingNeitherAllocatesNorFrees) {
  auto handover = Handover::create(8);
  auto shared = std::make_shared<std::vector<float>>(4096, 1.0f);
  // Watches the vector without owning it, so expiry means that the handover's reference was the
  // last one and is gone.
  std::weak_ptr<std::vector<float>> watch = shared;
  std::vector<std::uint8_t> bytes(100000, 7);
  {
    // Counting starts after both vectors have their storage, so only the two gives are measured.
    dobrix::testing::AllocCounter counter;
    EXPECT_TRUE(handover->give(std::move(shared)));
    EXPECT_TRUE(handover->give(std::move(bytes)));
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(counter.frees(), 0u);
  }
  EXPECT_EQ(handover->room(), 6u);
  EXPECT_FALSE(watch.expired());

  std::size_t drained = 0;
  std::size_t frees = 0;
  std::thread drainer([&] {
    dobrix::testing::AllocCounter counter;
    drained = handover->drain_now();
    frees = counter.frees();
  });
  drainer.join();
  EXPECT_EQ(drained, 2u);
  EXPECT_EQ(frees, 2u);  // both storages; the shared block lives on while it is watched
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(handover->room(), 8u);
}

TEST(Handover, AFullRingLeavesTheOwnerWithTheGiver) {
  auto handover = Handover::create(2);
  std::vector<std::shared_ptr<int>> owners = {std::make_shared<int>(1), std::make_shared<int>(2),
                                              std::make_shared<int>(3)};
  EXPECT_TRUE(handover->give(std::move(owners[0])));
  EXPECT_TRUE(handover->give(std::move(owners[1])));
  EXPECT_EQ(handover->room(), 0u);
  // `std::move` is only a cast: a refused give must leave the pointer in place, as the next two
  // checks show.
  EXPECT_FALSE(handover->give(std::move(owners[2])));
  ASSERT_NE(owners[2], nullptr);
  EXPECT_EQ(*owners[2], 3);

  EXPECT_EQ(handover->drain_now(), 2u);
  EXPECT_EQ(handover->room(), 2u);
  EXPECT_TRUE(handover->give(std::move(owners[2])));  // slots are reused round the ring
  EXPECT_EQ(owners[2], nullptr);
  EXPECT_EQ(handover->drain_now(), 1u);
}

TEST(Handover, ARequestedDrainRunsOnAPoolWorker) {
  Watched watched;
  auto handover = Handover::create(4);
  ASSERT_TRUE(handover->give(watched.make(5)));
  handover->request_drain();
  // The limit makes a drain that never runs fail the checks below instead of hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The worker frees the object before it gives its slot back: wait for both.
  while ((!watched.freed.load() || handover->room() != 4u) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(watched.freed.load());
  EXPECT_NE(watched.freed_on, std::this_thread::get_id());
  EXPECT_EQ(handover->room(), 4u);
}

TEST(Handover, DestructionFreesWhatIsLeft) {
  Watched watched;
  {
    // The inner scope ends the handover while `watched` still lives, since the deleter writes into
    // it.
    auto handover = Handover::create(4);
    ASSERT_TRUE(handover->give(watched.make(5)));
  }
  EXPECT_TRUE(watched.freed.load());
}

}  // namespace
}  // namespace varne
