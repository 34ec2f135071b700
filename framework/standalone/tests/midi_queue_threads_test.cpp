#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "framework/utils/force_ring.h"

namespace dobrix::varne_standalone {
namespace {

// Four producers force-push numbered entries while one consumer drains. Each producer's entries
// come out in its own order, and every entry missing from the output was dropped as the oldest
// by some push: the drops and the entries received add up to everything pushed.
TEST(MidiQueue, FourProducersOneConsumerLoseOnlyDroppedEntries) {
  constexpr int kProducers = 4;
  constexpr std::uint32_t kPerProducer = 20000;
  varne::ForceRing<std::uint32_t> ring(256);
  std::atomic<int> running{kProducers};
  std::atomic<std::uint64_t> dropped{0};

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      std::uint64_t mine = 0;
      for (std::uint32_t i = 0; i < kPerProducer; ++i)
        mine += ring.force_push((std::uint32_t(p) << 24) | i);
      dropped += mine;
      --running;
    });
  }

  std::vector<std::int64_t> last(kProducers, -1);
  std::uint64_t received = 0;
  bool ordered = true;
  auto take = [&] {
    while (std::optional<std::uint32_t> v = ring.pop()) {
      const int p = int(*v >> 24);
      const std::int64_t i = *v & 0xFFFFFF;
      if (p >= kProducers || i <= last[p]) ordered = false;
      if (p < kProducers) last[p] = i;
      ++received;
    }
  };
  while (running.load() > 0) take();
  for (std::thread& t : producers) t.join();
  take();

  EXPECT_TRUE(ordered);
  EXPECT_EQ(received + dropped.load(), std::uint64_t(kProducers) * kPerProducer);
}

}  // namespace
}  // namespace dobrix::varne_standalone
