#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "instrument/core/shared_patch.h"

namespace dobrix {
namespace {

constexpr int kLastTag = 19980;

Patch tagged_kit(int n) {
  Patch kit;
  kit.sounds[0].filters[0].freq_hz = 20.0f + float(n);
  return kit;
}

// Kit n is installed as generation n + 1. Every text the cache hands out must belong to a
// generation that was current at some moment during the call that returned it.
TEST(SharedPatchThreads, CacheStaysConsistentUnderReplaces) {
  SharedPatch holder(tagged_kit(0));
  std::atomic<bool> done{false};
  std::atomic<int> copies{0};
  std::atomic<int> failures{0};

  std::thread writer([&] {
    for (int n = 1; n <= kLastTag; ++n) holder.replace(tagged_kit(n));
    done = true;
  });
  std::thread cacher([&] {
    while (!done) holder.cache_json();
  });
  std::thread copier([&] {
    while (!done) {
      const uint64_t json_before = holder.json_generation();
      const uint64_t before = holder.generation();
      if (json_before > before) ++failures;
      SharedPatch::Bytes out;
      bool ok = holder.copy_json(out);
      const uint64_t after = holder.generation();
      if (!ok) continue;
      auto kit = Patch::from_json(std::string(out.begin(), out.end()));
      if (!kit) {
        ++failures;
        continue;
      }
      const uint64_t tag_generation =
          uint64_t(std::lround(kit->sounds[0].filters[0].freq_hz - 20.0f)) + 1;
      if (tag_generation < before || tag_generation > after) ++failures;
      ++copies;
    }
  });
  writer.join();
  cacher.join();
  copier.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(holder.generation(), uint64_t(kLastTag) + 1);
  std::printf("%d copies checked\n", copies.load());
}

}  // namespace
}  // namespace dobrix
