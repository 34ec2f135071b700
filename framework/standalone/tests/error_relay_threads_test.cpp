/*
 * Posts error texts from other threads and checks that the callback gets them whole, on a thread
 * that is neither the poster's nor the test's. Reports collects texts and thread ids under a
 * mutex, and the tests poll its size for up to five seconds. The final checks come after the
 * relay's scope has closed; the unlocked reads there rely on no callback running once the relay is
 * destroyed.
 */
#include "framework/standalone/error_relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dobrix::varne_standalone {
namespace {

using namespace std::chrono_literals;

// What the relay reported, and on which threads.
struct Reports {
  std::mutex mutex;
  std::vector<std::string> texts;
  std::vector<std::thread::id> threads;

  // The returned callback holds a bare pointer to this object, so the Reports must outlive the
  // relay; both tests declare it outside the relay's scope.
  ErrorCallback callback() {
    return [this](const std::string& text) {
      // One lock covers both pushes, so texts[i] and threads[i] belong to the same report.
      std::lock_guard lock(mutex);
      texts.push_back(text);
      threads.push_back(std::this_thread::get_id());
    };
  }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return texts.size();
  }
  bool wait_for(std::size_t n) {
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(1ms)) {
      if (size() >= n) return true;
    }
    return false;
  }
};

TEST(ErrorRelay, ReportsOnItsOwnThreadTheFirstOfATextCutToCapacity) {
  Reports reports;
  {
    ErrorRelay relay(reports.callback());
    ASSERT_FALSE(relay.start());
    std::thread poster([&] { relay.post(std::string(ErrorRelay::kCapacity + 10, 'x')); });
    // Taken before join(): a joined std::thread returns the empty id, which would differ from the
    // reporting thread whatever that thread was.
    const std::thread::id poster_id = poster.get_id();
    poster.join();
    ASSERT_TRUE(reports.wait_for(1));
    EXPECT_EQ(reports.texts[0], std::string(ErrorRelay::kCapacity, 'x'));
    EXPECT_NE(reports.threads[0], poster_id);
    EXPECT_NE(reports.threads[0], std::this_thread::get_id());

    relay.post("server gone");
    ASSERT_TRUE(reports.wait_for(2));
    EXPECT_EQ(reports.texts[1], "server gone");

    // Closing on purpose is no error.
    relay.silence();
    relay.post("closed");
    // Leaves time for a wrongly delivered report to arrive before the count is checked.
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(reports.size(), 2u);
}

// One poster as fast as it can (as the audio thread would be) against the reporting thread:
// every report is one whole text, never a mix of two.
TEST(ErrorRelay, ConcurrentPostsReportWholeTexts) {
  Reports reports;
  std::atomic<bool> done{false};
  {
    ErrorRelay relay(reports.callback());
    ASSERT_FALSE(relay.start());
    std::thread poster([&] {
      for (int i = 0; i < 20000; ++i) {
        // The two texts differ in length as well as letter, so a mix shows up either way. The
        // poster never waits, so the test asks for at least one report, not 20000.
        relay.post(i % 2 ? std::string(40, 'a') : std::string(80, 'b'));
      }
      done = true;
    });
    poster.join();
    relay.post("last");
    EXPECT_TRUE(reports.wait_for(1));
  }
  ASSERT_TRUE(done);
  for (const std::string& text : reports.texts) {
    EXPECT_TRUE(text == std::string(40, 'a') || text == std::string(80, 'b') || text == "last")
        << text;
  }
}

}  // namespace
}  // namespace dobrix::varne_standalone
