/*
 * Checks the holder that shares one Patch together with a generation number and a cached JSON
 * text. Installing a kit raises the generation, which makes the cached text stale until cache_json
 * runs again. The tests follow that cycle through clamping, compare-and-replace, the restored flag
 * and the publisher callback, then check that copy_json does not block and that the reading calls
 * do not allocate.
 */
#include "instrument/core/shared_patch.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "testing/alloc_counter.h"

namespace dobrix {
namespace {

using Bytes = SharedPatch::Bytes;

// The tag sits in the cutoff, so kit 5 reads back as 25. Small whole numbers are exact in a float,
// which allows plain equality.
Patch tagged_kit(int n) {
  Patch kit;
  kit.sounds[0].filters[0].freq_hz = 20.0f + float(n);
  return kit;
}

std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(SharedPatch, GenerationsAndCache) {
  SharedPatch holder(tagged_kit(0));
  EXPECT_EQ(holder.generation(), 1u);
  // JSON generation 0 means that nothing is cached yet, as kits count from 1.
  EXPECT_EQ(holder.json_generation(), 0u);
  Bytes out;
  EXPECT_FALSE(holder.copy_json(out));

  holder.cache_json();
  EXPECT_EQ(holder.json_generation(), 1u);
  // The buffer starts filled to show that copy_json appends and does not overwrite.
  out = {'x', 'y'};
  ASSERT_TRUE(holder.copy_json(out));
  EXPECT_EQ(text_of(out), "xy" + Patch::to_json(holder.read()));

  holder.replace(tagged_kit(5));
  EXPECT_EQ(holder.generation(), 2u);
  Bytes stale;
  // The cache still holds the text of generation 1 while the kit is at 2, so the copy is refused
  // and the buffer stays untouched.
  EXPECT_FALSE(holder.copy_json(stale));
  EXPECT_TRUE(stale.empty());
  holder.cache_json();
  ASSERT_TRUE(holder.copy_json(stale));
  EXPECT_EQ(text_of(stale), Patch::to_json(holder.read()));
  EXPECT_EQ(holder.read().sounds[0].filters[0].freq_hz, 25.0f);
}

TEST(SharedPatch, ReplaceClampsAndNewDoesNot) {
  Patch wild = tagged_kit(0);
  wild.clock_bpm = 999;
  SharedPatch holder(wild);
  EXPECT_EQ(holder.read().clock_bpm, 999);
  holder.replace(wild);
  EXPECT_EQ(holder.read().clock_bpm, 300);
}

TEST(SharedPatch, ReplaceFromLosesAgainstANewerKit) {
  SharedPatch holder(tagged_kit(0));
  const uint64_t seen = holder.generation();
  holder.replace(tagged_kit(1));
  EXPECT_FALSE(holder.replace_from(seen, tagged_kit(2)));
  EXPECT_EQ(holder.generation(), 2u);
  // The expected kit is clamped too, because replace clamps what it stores.
  EXPECT_EQ(holder.read(), [] {
    Patch k = tagged_kit(1);
    k.clamp();
    return k;
  }());
  EXPECT_EQ(holder.replace_from(2, tagged_kit(3)), std::optional<uint64_t>(3));
  EXPECT_EQ(holder.generation(), 3u);
  EXPECT_EQ(holder.read().sounds[0].filters[0].freq_hz, 23.0f);
}

TEST(SharedPatch, ReadVersionedPairsTheKitWithItsGeneration) {
  SharedPatch holder(tagged_kit(0));
  SharedPatch::Versioned first = holder.read_versioned();
  EXPECT_EQ(first.generation, 1u);
  EXPECT_EQ(first.kit, tagged_kit(0));
  holder.replace(tagged_kit(1));
  SharedPatch::Versioned second = holder.read_versioned();
  EXPECT_EQ(second.generation, 2u);
  EXPECT_EQ(second.kit, holder.read());
}

TEST(SharedPatch, RestoredFlag) {
  SharedPatch holder(tagged_kit(0));
  EXPECT_FALSE(holder.was_restored());
  EXPECT_EQ(holder.restore(tagged_kit(1)), 2u);
  EXPECT_TRUE(holder.was_restored());
  // A later replace leaves the flag set; take_restored reports it once and clears it.
  EXPECT_EQ(holder.replace(tagged_kit(2)), 3u);
  EXPECT_TRUE(holder.was_restored());
  EXPECT_TRUE(holder.take_restored());
  EXPECT_FALSE(holder.was_restored());
  EXPECT_FALSE(holder.take_restored());
}

TEST(SharedPatch, Publishers) {
  SharedPatch holder(tagged_kit(0));
  std::string first, second;
  holder.set_json_publisher([&](Bytes b) { first = text_of(b); });
  holder.cache_json();
  EXPECT_EQ(first, Patch::to_json(tagged_kit(0)));

  auto witness = std::make_shared<int>(0);
  holder.set_json_publisher([&, witness](Bytes b) { second = text_of(b); });
  // One reference is the local and the other is the closure inside the holder.
  EXPECT_EQ(witness.use_count(), 2);
  first.clear();
  holder.replace(tagged_kit(1));
  holder.cache_json();
  EXPECT_TRUE(first.empty());
  EXPECT_FALSE(second.empty());
  // Installing another one releases the earlier.
  holder.set_json_publisher([](Bytes) {});
  EXPECT_EQ(witness.use_count(), 1);
}

TEST(SharedPatch, CopyJsonNeverWaitsForABusyCache) {
  SharedPatch holder(tagged_kit(0));
  holder.cache_json();
  // The first promise tells the test that the publisher is running, the second keeps it there.
  // Setting a promise twice throws, so the publisher may run just once, which is why the first
  // cache_json comes before it is installed.
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  holder.set_json_publisher([&](Bytes) {
    entered.set_value();
    released.wait();
  });
  holder.replace(tagged_kit(1));
  std::thread cacher([&] { holder.cache_json(); });
  entered.get_future().wait();
  // The publisher holds the cache lock: copy_json answers at once.
  Bytes out;
  // If copy_json waited for the lock, the release below would not be reached and the test would
  // hang.
  EXPECT_FALSE(holder.copy_json(out));
  release.set_value();
  cacher.join();
  EXPECT_TRUE(holder.copy_json(out));
}

TEST(SharedPatch, AudioThreadOperationsAllocateNothing) {
  SharedPatch holder(tagged_kit(0));
  holder.restore(tagged_kit(1));
  // Counting starts after the kits are installed, so their setup is left out.
  testing::AllocCounter allocations;
  Patch copy = holder.read();
  uint64_t g = holder.generation();
  bool restored = holder.take_restored();
  EXPECT_EQ(allocations.count(), 0u);
  EXPECT_EQ(g, 2u);
  EXPECT_TRUE(restored);
  EXPECT_EQ(copy.sounds[0].filters[0].freq_hz, 21.0f);
}

}  // namespace
}  // namespace dobrix
