#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "framework/standalone/device_cache.h"
#include "framework/standalone/testing/fake_audio_layer.h"

namespace dobrix::varne_standalone {
namespace {

using testing::FakeAudioLayer;
using namespace std::chrono_literals;

// Holds every device enumeration made off the test's own thread until opened.
class Gate {
 public:
  explicit Gate(FakeAudioLayer& host) : owner_(std::this_thread::get_id()) {
    host.on_devices([this] {
      if (std::this_thread::get_id() == owner_) return;
      std::unique_lock lock(mutex_);
      ++waiting_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
    });
  }

  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

  bool wait_for_waiting(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return waiting_ >= n; });
  }

  int waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

bool wait_until_idle(const DeviceCache& cache) {
  for (int i = 0; i < 500 && cache.refreshing(); ++i) std::this_thread::sleep_for(10ms);
  return !cache.refreshing();
}

TEST(DeviceCache, OneRefreshAtATime) {
  auto host = std::make_shared<FakeAudioLayer>();
  host->add(FakeAudioLayer::output_device("Speakers"));
  host->add(FakeAudioLayer::input_device("Mic"));
  Gate gate(*host);

  DeviceCache cache(host);  // starts the first refresh, which the gate holds
  ASSERT_TRUE(gate.wait_for_waiting(1));
  cache.refresh_async();
  cache.refresh_async();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(gate.waiting(), 1) << "a second refresh thread started";
  EXPECT_TRUE(cache.refreshing());

  gate.open();
  ASSERT_TRUE(wait_until_idle(cache));
  // One enumeration reads the device list once per direction.
  EXPECT_EQ(host->devices_calls(), 2u);
  EXPECT_EQ(cache.outputs(), std::vector<std::string>{"Speakers"});
  EXPECT_EQ(cache.inputs(), std::vector<std::string>{"Mic"});
  EXPECT_EQ(host->devices_calls(), 2u) << "a warm cache enumerated again";

  // A finished refresh lets the next one start and pick up new devices.
  host->add(FakeAudioLayer::output_device("Headphones"));
  cache.refresh_async();
  ASSERT_TRUE(wait_until_idle(cache));
  EXPECT_EQ(cache.outputs(), (std::vector<std::string>{"Speakers", "Headphones"}));
}

TEST(DeviceCache, ColdCacheFillsOnTheCallingThread) {
  auto host = std::make_shared<FakeAudioLayer>();
  host->add(FakeAudioLayer::output_device("Speakers"));
  Gate gate(*host);

  DeviceCache cache(host);
  ASSERT_TRUE(gate.wait_for_waiting(1));
  // The background refresh is held; the lists come from this thread.
  EXPECT_EQ(cache.outputs(), std::vector<std::string>{"Speakers"});
  EXPECT_EQ(cache.inputs(), std::vector<std::string>{});
  EXPECT_TRUE(cache.refreshing());

  gate.open();
  ASSERT_TRUE(wait_until_idle(cache));
}

}  // namespace
}  // namespace dobrix::varne_standalone
