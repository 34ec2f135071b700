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

// Two editors publish by compare-and-replace, each tagging its kit with the generation it read,
// so kit n always holds generation n + 1. A reader taking the kit and then the generation
// separately would see an older kit with a newer generation.
TEST(SharedPatchThreads, VersionedReadsPairKitAndGeneration) {
  SharedPatch holder(tagged_kit(0));
  std::atomic<bool> done{false};
  std::atomic<int> mismatches{0};
  std::atomic<int> wins{0};

  auto publish = [&] {
    for (int i = 0; i < 3000; ++i) {
      SharedPatch::Versioned seen = holder.read_versioned();
      if (std::lround(seen.kit.sounds[0].filters[0].freq_hz - 20.0f) + 1 != long(seen.generation)) {
        ++mismatches;
      }
      const std::optional<uint64_t> won =
          holder.replace_from(seen.generation, tagged_kit(int(seen.generation)));
      if (!won) continue;
      ++wins;
      if (*won != seen.generation + 1) ++mismatches;
    }
  };
  std::thread first(publish);
  std::thread second(publish);
  std::thread reader([&] {
    while (!done) {
      SharedPatch::Versioned v = holder.read_versioned();
      if (std::lround(v.kit.sounds[0].filters[0].freq_hz - 20.0f) + 1 != long(v.generation)) {
        ++mismatches;
      }
    }
  });
  first.join();
  second.join();
  done = true;
  reader.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(holder.generation(), uint64_t(wins.load()) + 1);
}

}  // namespace
}  // namespace dobrix
