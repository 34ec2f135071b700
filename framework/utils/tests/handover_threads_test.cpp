#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "framework/utils/handover.h"

namespace varne {
namespace {

// One giver in the audio thread's role, one draining thread, and the task pool woken by the
// giver's requests: every owner is destroyed exactly once, never on the giver. A refused owner is
// kept and given again in the next round, as the audio thread keeps it until its next block.
TEST(HandoverThreads, EveryOwnerIsFreedOnceAndNeverByTheGiver) {
  constexpr int kOwners = 50000;
  constexpr int kPerBlock = 16;
  auto handover = Handover::create(64);
  std::atomic<int> destroyed{0};
  std::atomic<int> destroyed_by_giver{0};
  std::atomic<bool> giving{true};

  std::thread giver([&] {
    const std::thread::id me = std::this_thread::get_id();
    auto deleter = [&, me](int* p) {
      if (std::this_thread::get_id() == me) destroyed_by_giver.fetch_add(1);
      delete p;
      destroyed.fetch_add(1);
    };
    std::optional<std::shared_ptr<int>> kept;
    int made = 0;
    while (made < kOwners || kept) {
      for (int i = 0; i < kPerBlock; ++i) {
        if (!kept) {
          if (made == kOwners) break;
          kept = std::shared_ptr<int>(new int(made++), deleter);
        }
        if (!handover->give(std::move(*kept))) break;
        kept.reset();  // moved from: empty, frees nothing
      }
      handover->request_drain();
      std::this_thread::yield();
    }
    giving.store(false);
  });

  std::thread drainer([&] {
    while (giving.load()) {
      handover->drain_now();
      std::this_thread::yield();
    }
    handover->drain_now();
  });

  giver.join();
  drainer.join();
  handover->drain_now();
  EXPECT_EQ(destroyed.load(), kOwners);
  EXPECT_EQ(destroyed_by_giver.load(), 0);
}

}  // namespace
}  // namespace varne
