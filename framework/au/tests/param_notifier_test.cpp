#include "framework/au/param_notifier.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varne::au {
namespace {

// What the fake host heard: "latency" or "id=value", each with the thread's name.
struct NotifierLog {
  std::mutex mutex;
  std::vector<std::string> heard;
  std::vector<std::string> threads;
};

std::string notifier_thread_name() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

void notifier_log_param(void* context, std::uint32_t id, float value) {
  auto* log = static_cast<NotifierLog*>(context);
  std::lock_guard lock(log->mutex);
  log->heard.push_back(std::to_string(id) + "=" + std::to_string(static_cast<int>(value)));
  log->threads.push_back(notifier_thread_name());
}

void notifier_log_latency(void* context) {
  auto* log = static_cast<NotifierLog*>(context);
  std::lock_guard lock(log->mutex);
  log->heard.push_back("latency");
  log->threads.push_back(notifier_thread_name());
}

constexpr NotifierSink kNotifierLogSink{&notifier_log_param, &notifier_log_latency};

void wait_until_parked(const ParamNotifier& notifier) {
  for (int i = 0; i < 2000 && !notifier.parked(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(notifier.parked());
}

TEST(ParamNotifier, DrainsLatencyFirstThenValuesInOrderOnItsOwnThread) {
  NotifierLog log;
  std::unique_ptr<ParamNotifier> notifier = ParamNotifier::spawn(&log, kNotifierLogSink);
  ASSERT_TRUE(notifier);
  wait_until_parked(*notifier);

  // A full queue drops the newest: the thread sleeps, so nothing drains meanwhile.
  for (std::uint32_t i = 0; i < 300; ++i) {
    bool taken = notifier->push(i, static_cast<float>(i));
    EXPECT_EQ(taken, i < ParamNotifier::kCapacity) << i;
  }
  // Wakes, as the flag was clear. A second raise right after could land before or after the
  // thread takes the flag down, so it would give one notice or two: not asked here.
  notifier->notify_latency();
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard lock(log.mutex);
      if (log.heard.size() == 257) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  wait_until_parked(*notifier);
  std::lock_guard lock(log.mutex);
  ASSERT_EQ(log.heard.size(), 257u);
  EXPECT_EQ(log.heard[0], "latency");
  for (std::uint32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(log.heard[i + 1], std::to_string(i) + "=" + std::to_string(i));
  }
  for (const std::string& name : log.threads) EXPECT_EQ(name, "varne-au-param-");
}

TEST(ParamNotifier, StoppingDrainsWhatIsLeft) {
  NotifierLog log;
  {
    std::unique_ptr<ParamNotifier> notifier = ParamNotifier::spawn(&log, kNotifierLogSink);
    ASSERT_TRUE(notifier);
    wait_until_parked(*notifier);
    // Pushed without a wake: only the stop's last drain delivers them.
    notifier->push(5, 1.0f);
    notifier->push(6, 2.0f);
  }
  EXPECT_EQ(log.heard, (std::vector<std::string>{"5=1", "6=2"}));
}

}  // namespace
}  // namespace varne::au
