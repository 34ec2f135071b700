#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/channel.h"
#include "framework/standalone/closing_at_exit.h"

// The closing at exit runs once per process: one test drives it whole.

namespace dobrix::varne_standalone::closing_at_exit {
namespace {

using namespace std::chrono_literals;

struct Log {
  std::mutex mutex;
  std::vector<std::string> lines;
  void add(std::string line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
  }
};

// A worker as the program's are: it waits on its commands, whose senders live on (as a
// process-wide controller's does), and closes what it holds as it ends.
std::thread start_worker(Channel<int>::Receiver commands, const std::string& name, Log& log) {
  auto ready = std::make_shared<std::promise<void>>();
  std::future<void> registered = ready->get_future();
  std::thread thread([commands = std::move(commands), name, &log, ready]() mutable {
    const UntilEnd closing([closer = commands.closer()] { closer.close(); });
    ready->set_value();
    while (std::optional<int> command = commands.recv()) log.add(name + " got a command");
    std::this_thread::sleep_for(50ms);  // a close that takes its time is waited for
    log.add(name + " closed its clients");
  });
  registered.wait();
  return thread;
}

TEST(ClosingAtExit, OwnersCloseNewestFirstAndAStuckOneIsLeftAtTheDeadline) {
  Log log;
  // The oldest step is stuck (a libjack call on a stopped server) until the test lets it go.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  const Registration stuck = add([&log, released] {
    log.add("stuck step began");
    released.wait();
  });
  auto [first_sender, first_commands] = Channel<int>::open();
  auto [second_sender, second_commands] = Channel<int>::open();
  std::thread first = start_worker(std::move(first_commands), "first", log);
  std::thread second = start_worker(std::move(second_commands), "second", log);
  // An owner gone before the exit leaves no step behind.
  std::atomic<bool> gone_ran{false};
  {
    const Registration gone = add([&] { gone_ran = true; });
  }

  // The deadline leaves the two closes ahead of the stuck step time to end on a busy machine.
  const auto began = std::chrono::steady_clock::now();
  run_all(kDeadline);
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_GE(took, kDeadline) << "returned before the stuck step's deadline";
  EXPECT_LT(took, 2 * kDeadline) << "waited past the deadline";
  const std::vector<std::string> expected = {"second closed its clients",
                                             "first closed its clients", "stuck step began"};
  {
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.lines, expected);
  }
  EXPECT_FALSE(gone_ran);
  // A closed channel takes no more commands, whatever senders remain.
  EXPECT_FALSE(first_sender.send(1));

  // A later call waits for the same run and runs no step again.
  run_all(100ms);
  release.set_value();
  first.join();
  second.join();
  {
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.lines.size(), expected.size());
  }

  // An owner that registers once the closing has begun (a start going on after a signal) is
  // asked to end at once, and the closing waits for it too.
  std::thread late;
  {
    auto [late_sender, late_commands] = Channel<int>::open();
    late = start_worker(std::move(late_commands), "late", log);
    run_all(10s);
    EXPECT_FALSE(late_sender.send(1));
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.lines.back(), "late closed its clients");
  }
  late.join();
}

}  // namespace
}  // namespace dobrix::varne_standalone::closing_at_exit
