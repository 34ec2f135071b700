// The main queue under a fake clock: jobs, delayed jobs and repeating timers.

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "framework/au/platform/vau_platform.h"

namespace {

// Tests the main queue against a clock that stands still until a test moves it, so due times can
// be checked to the nanosecond without sleeping. The clock reads `now_` through a pointer, and
// each drain compares that value with the due times of jobs and timers. Jobs write `Ran` entries
// through their `Posted` context, and timers count into `Ticks`. A test first posts or starts
// something, then advances `now_`, then drains on the main thread, because a drain on another
// thread runs nothing.
class AuPlatQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    now_ = 1'000'000;
    vau_set_clock([](void* now) { return *static_cast<std::uint64_t*>(now); }, &now_);
    vau_main_drain();  // nothing left from another test
  }
  // A null function brings back the steady clock and drops the pointer to `now_`, which dies with
  // the fixture.
  void TearDown() override { vau_set_clock(nullptr, nullptr); }

  std::uint64_t now_ = 0;
};

struct Ran {
  int thread;
  int sequence;
  bool on_main;
};

// The queue keeps only a pointer to this context, so it must stay at its address until the job has
// run.
struct Posted {
  std::vector<Ran>* ran;
  int thread;
  int sequence;
};

// Appends without a lock, because jobs run only inside a drain on the main thread.
void record_run(void* context) {
  auto* posted = static_cast<Posted*>(context);
  posted->ran->push_back({posted->thread, posted->sequence, vau_is_main_thread()});
}

TEST_F(AuPlatQueue, JobsFromFourThreadsRunInDrainOnTheMainThreadInOrder) {
  constexpr int kThreads = 4;
  constexpr int kJobs = 100;
  std::vector<Ran> ran;
  // Sized before the threads start and not grown later, so the posted addresses stay valid; each
  // thread writes only to its own row.
  std::vector<std::array<Posted, kJobs>> posted(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int j = 0; j < kJobs; ++j) {
        posted[t][j] = Posted{&ran, t, j};
        vau_main_post(record_run, &posted[t][j]);
      }
      EXPECT_FALSE(vau_is_main_thread());
      EXPECT_EQ(vau_main_drain(), 0u);  // not the main thread
    });
  }
  // Joining first ensures that all 400 jobs are queued before the drain below.
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(ran.empty());

  EXPECT_EQ(vau_main_drain(), static_cast<std::size_t>(kThreads * kJobs));
  ASSERT_EQ(ran.size(), static_cast<std::size_t>(kThreads * kJobs));
  // `next[t]` is the sequence expected next from thread `t`. Threads may interleave, but within
  // each one the jobs must run 0, 1, 2 and so on.
  std::array<int, kThreads> next{};
  for (const Ran& r : ran) {
    EXPECT_TRUE(r.on_main);
    EXPECT_EQ(r.sequence, next[r.thread]++) << "thread " << r.thread;
  }
}

TEST_F(AuPlatQueue, ADelayedJobWaitsForItsTime) {
  std::vector<Ran> ran;
  Posted job{&ran, 0, 0};
  vau_main_post_after(10'000'000, record_run, &job);
  now_ += 9'000'000;
  vau_main_drain();
  EXPECT_TRUE(ran.empty());
  // Now equals the due time, 1,000,000 + 10,000,000 ns; a job is held back only while its due time
  // is greater than now.
  now_ += 1'000'000;
  vau_main_drain();
  EXPECT_EQ(ran.size(), 1u);
}

struct Ticks {
  int ticks = 0;
  int disposed = 0;
};

TEST_F(AuPlatQueue, SixtyHertzTimerFiresSixtyTimesASecondAndIsDisposedOnce) {
  Ticks counts;
  vau_timer* timer = vau_timer_start(
      16'666'666, [](vau_timer*, void* c) { ++static_cast<Ticks*>(c)->ticks; }, &counts,
      [](void* c) { ++static_cast<Ticks*>(c)->disposed; });
  ASSERT_NE(timer, nullptr);
  // Sixty intervals of 16,666,666 ns make 999,999,960 ns, so the 60th tick falls in the last of
  // the 1000 one-millisecond steps.
  for (int ms = 0; ms < 1000; ++ms) {
    now_ += 1'000'000;
    vau_main_drain();
  }
  EXPECT_EQ(counts.ticks, 60);
  EXPECT_EQ(counts.disposed, 0);
  vau_timer_invalidate(timer);
  // The timer still exists here, as only a drain deletes it; the flag makes this second call
  // return before `dispose`.
  vau_timer_invalidate(timer);
  EXPECT_EQ(counts.disposed, 1);
  now_ += 1'000'000'000;
  vau_main_drain();
  EXPECT_EQ(counts.ticks, 60);
  EXPECT_EQ(counts.disposed, 1);
}

TEST_F(AuPlatQueue, ALateDrainFiresOnceAndKeepsThePhase) {
  Ticks counts;
  vau_timer* timer = vau_timer_start(
      10'000'000, [](vau_timer*, void* c) { ++static_cast<Ticks*>(c)->ticks; }, &counts, nullptr);
  // The tick due at 10 ms is 25 ms late, so the due time moves on by (25 / 10 + 1) × 10 = 30 ms,
  // to 40 ms.
  now_ += 35'000'000;
  vau_main_drain();
  EXPECT_EQ(counts.ticks, 1);
  now_ += 4'000'000;  // 39 ms: the next tick is due at 40
  vau_main_drain();
  EXPECT_EQ(counts.ticks, 1);
  now_ += 1'000'000;
  vau_main_drain();
  EXPECT_EQ(counts.ticks, 2);
  vau_timer_invalidate(timer);
  // Deletes the invalidated timer; without this drain it would stay in the queue.
  vau_main_drain();
}

}  // namespace
