// One render thread writes the transport while an editor thread reads it: every record read must
// be one that was written whole.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "framework/core/transport_slot.h"

namespace varne {
namespace {

constexpr std::uint64_t kRecords = 1'000'000;

// Every field follows from `n`, so a record mixed from two writes shows.
TransportInfo transport_record(std::uint64_t n) {
  TransportInfo info;
  info.tempo = static_cast<double>(n);
  info.position_samples = static_cast<std::int64_t>(n * 3);
  info.position_seconds = static_cast<double>(n) * 0.5;
  info.position_beats = static_cast<double>(n + 1);
  info.bar_start_beats = static_cast<double>(n + 2);
  info.loop_start_beats = static_cast<double>(n + 3);
  info.loop_end_beats = static_cast<double>(n + 4);
  info.time_sig_numerator = static_cast<std::uint8_t>(n);
  info.time_sig_denominator = static_cast<std::uint8_t>(n >> 8);
  info.playing = n % 2 == 0;
  info.recording = n % 3 == 0;
  info.looping = n % 5 == 0;
  return info;
}

TEST(TransportSlotThreads, ReaderNeverSeesATornRecord) {
  TransportSlot slot;
  std::atomic<bool> done{false};
  std::uint64_t torn = 0;
  std::uint64_t seen = 0;
  std::thread reader([&] {
    std::uint64_t last = 0;
    // The last pass starts after every write, so at least one read succeeds.
    for (bool finished = false; !finished;) {
      finished = done.load(std::memory_order_acquire);
      auto info = slot.read();
      if (!info) continue;
      const auto n = static_cast<std::uint64_t>(info->tempo);
      if (*info != transport_record(n) || n < last) ++torn;
      last = n;
      ++seen;
    }
  });
  for (std::uint64_t n = 1; n <= kRecords; ++n) slot.write(transport_record(n));
  done.store(true, std::memory_order_release);
  reader.join();
  EXPECT_EQ(torn, 0u);
  EXPECT_GT(seen, 0u);
  EXPECT_EQ(slot.read(), transport_record(kRecords));
}

}  // namespace
}  // namespace varne
