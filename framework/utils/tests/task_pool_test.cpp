/*
 * Tests the shared task pool from its sizing and start to running jobs, then the bounded queue
 * type on its own, and last the naming of threads. The pool is one per process: warm_pool starts
 * it, after which jobs pushed through pool_shared are drained by its workers. The queue tests
 * build their own instances and so do not depend on the pool.
 */
#include "framework/utils/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/utils/mpmc_queue.h"
#include "framework/utils/thread_name.h"

namespace varne {
namespace {

// Threads of this process whose name is `name`.
std::size_t threads_named(const std::string& name) {
  std::size_t count = 0;
  // Linux lists each thread of the process here, with its name in comm. A thread that ends during
  // the walk leaves nothing to read and is not counted.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) ++count;
  }
  return count;
}

TEST(TaskPool, WorkerCountLeavesOneProcessorFree) {
  struct Case {
    std::optional<std::size_t> parallelism;
    std::size_t expected;
  };
  // One less than the parallelism, but at least one worker: 8 gives 7, while 1, 0 and an unknown
  // count all give 1.
  const std::vector<Case> cases = {{1, 1}, {8, 7}, {2, 1}, {std::nullopt, 1}, {0, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(worker_count(c.parallelism), c.expected)
        << "parallelism " << (c.parallelism ? std::to_string(*c.parallelism) : "unknown");
  }
}

// Each CTest entry runs in its own process, so the pool starts fresh here.
TEST(TaskPool, ConcurrentWarmStartsOnePoolOfNamedWorkers) {
  EXPECT_FALSE(pool_started());
  std::vector<std::thread> callers;
  for (int i = 0; i < 8; ++i) callers.emplace_back(warm_pool);
  for (auto& t : callers) t.join();
  ASSERT_TRUE(pool_started());
  // The count is taken as soon as the callers return, so by then every worker must be running
  // under its name. At 15 characters the name just fits Linux's limit and is compared whole.
  EXPECT_EQ(threads_named("varne-task-pool"), worker_count(available_parallelism()));
  warm_pool();
  EXPECT_EQ(threads_named("varne-task-pool"), worker_count(available_parallelism()));
}

TEST(TaskPool, WorkersRunQueuedJobs) {
  // One object is queued 100 times, so several workers may be inside drain at once; the counter
  // has to be atomic.
  struct Count : Drain {
    std::atomic<int> runs{0};
    void drain() override { runs.fetch_add(1); }
  };
  warm_pool();
  auto job = std::make_shared<Count>();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(pool_shared()->push(job));
  // The deadline turns a job that never runs into a failed count instead of an endless wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (job->runs.load() < 100 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(job->runs.load(), 100);
}

TEST(TaskPool, QueueRefusesWhenFullAndGivesNoneWhenEmpty) {
  MpmcQueue<int> queue(4);
  EXPECT_FALSE(queue.pop().has_value());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(queue.push(i)) << "push " << i;
  // The refused 99 must leave no trace: the pops below give 0 to 3 in order, then nothing.
  EXPECT_FALSE(queue.push(99));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(queue.pop(), i) << "pop " << i;
  EXPECT_FALSE(queue.pop().has_value());
  // Wrapping around keeps working.
  EXPECT_TRUE(queue.push(5));
  EXPECT_EQ(queue.pop(), 5);
}

TEST(TaskPool, QueueRefusedPushLeavesValueWithCaller) {
  MpmcQueue<std::shared_ptr<int>> queue(1);
  ASSERT_TRUE(queue.push(std::make_shared<int>(1)));
  auto kept = std::make_shared<int>(2);
  // std::move is only a cast, so the pointer is still the caller's unless push takes it; a caller
  // can therefore retry with the same value.
  EXPECT_FALSE(queue.push(std::move(kept)));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(*kept, 2);
}

TEST(TaskPool, QueuePassesEveryItemOnceBetweenManyThreads) {
  constexpr std::uint32_t kProducers = 4;
  constexpr std::uint32_t kConsumers = 4;
  constexpr std::uint32_t kItems = 1'000'000;
  constexpr std::uint32_t kPerProducer = kItems / kProducers;
  MpmcQueue<std::uint32_t> queue(TaskPoolShared::kQueueSlots);
  std::vector<std::atomic<std::uint8_t>> seen(kItems);
  std::atomic<std::uint32_t> taken{0};

  std::vector<std::thread> threads;
  for (std::uint32_t p = 0; p < kProducers; ++p) {
    // Each producer pushes its own range, for example 500000 to 749999 for p = 2, so every value
    // is pushed once and can serve as an index into seen.
    threads.emplace_back([&, p] {
      for (std::uint32_t i = 0; i < kPerProducer; ++i) {
        while (!queue.push(p * kPerProducer + i)) std::this_thread::yield();
      }
    });
  }
  for (std::uint32_t c = 0; c < kConsumers; ++c) {
    threads.emplace_back([&] {
      // An empty queue does not end a consumer, since producers may still be pushing; only the
      // shared total does.
      while (taken.load(std::memory_order_relaxed) < kItems) {
        if (auto item = queue.pop()) {
          // Relaxed order is enough, as the counters are examined only after the joins, which make
          // all these writes visible.
          seen[*item].fetch_add(1, std::memory_order_relaxed);
          taken.fetch_add(1, std::memory_order_relaxed);
        } else {
          std::this_thread::yield();
        }
      }
    });
  }
  for (auto& t : threads) t.join();

  std::size_t lost = 0;
  std::size_t duplicated = 0;
  for (auto& s : seen) {
    if (s.load() == 0) ++lost;
    if (s.load() > 1) ++duplicated;
  }
  EXPECT_EQ(lost, 0u);
  EXPECT_EQ(duplicated, 0u);
  EXPECT_FALSE(queue.pop().has_value());
}

TEST(TaskPool, LongThreadNamesAreCutNotRefused) {
  // A thread of its own takes the name, so the test runner's thread keeps its own. Linux allows 15
  // characters, which cuts "varne-standalone-output" to "varne-standalon".
  std::thread t([] {
    EXPECT_TRUE(set_thread_name("varne-standalone-output"));
    std::ifstream comm("/proc/thread-self/comm");
    std::string line;
    std::getline(comm, line);
    EXPECT_EQ(line, "varne-standalon");
  });
  t.join();
}

}  // namespace
}  // namespace varne
