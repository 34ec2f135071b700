#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/devices.h"
#include "framework/standalone/rtaudio_layer.h"
#include "framework/standalone/testing/busy_without_throwing.h"
#include "framework/standalone/testing/jack_client_name.h"

// These tests run against the private JACK server that the jack_server fixture starts (dummy
// driver, 48000 Hz, 256-frame periods); JACK_DEFAULT_SERVER names it.

namespace dobrix::varne_standalone {
namespace {

using namespace std::chrono_literals;

template <typename F>
bool eventually(F&& f) {
  for (int i = 0; i < 500; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return f();
}

TEST(RtAudioJack, ListsTheServerAsDefaultDevice) {
  RtAudioLayer layer(testing::jack_client_name());
  std::ostringstream out;
  list_devices(layer, out);
  const std::string listing = out.str();
  EXPECT_EQ(listing.rfind("Audio devices\nOutput:\n  system (default)\n", 0), 0u) << listing;
  EXPECT_NE(listing.find("Input:\n  system (default)\n"), std::string::npos) << listing;

  const DevicePtr system = find_device(layer, "system", Direction::Output);
  ASSERT_TRUE(system);
  const auto def = system->default_output_config();
  ASSERT_TRUE(def) << def.error();
  EXPECT_EQ(def.value(), (DefaultConfig{2, 48000, std::nullopt, SampleFormat::F32}));
  EXPECT_TRUE(device_supports_output_channels(*system, 2));
  EXPECT_EQ(supported_output_sample_rates(layer, std::string("system")),
            std::vector<std::uint32_t>{48000});
}

TEST(RtAudioJack, OutputStreamRunsUntilDropped) {
  RtAudioLayer layer(testing::jack_client_name());
  const DevicePtr system = find_device(layer, "system", Direction::Output);
  ASSERT_TRUE(system);

  std::atomic<int> calls{0};
  std::atomic<std::size_t> samples_seen{0};
  auto stream = system->build_output_stream(
      StreamConfig{std::nullopt, 48000, 2},
      [&](float* data, std::size_t samples) {
        for (std::size_t i = 0; i < samples; ++i) data[i] = 0.0f;
        samples_seen.store(samples);
        calls.fetch_add(1);
      },
      [](const std::string& error) { ADD_FAILURE() << "stream error: " << error; });
  ASSERT_TRUE(stream) << stream.error();
  EXPECT_EQ(stream.value()->buffer_frames(), 256u);
  EXPECT_EQ(calls.load(), 0) << "the stream ran before it was started";

  EXPECT_EQ(stream.value()->start(), std::nullopt);
  ASSERT_TRUE(eventually([&] { return calls.load() >= 5; }));
  EXPECT_EQ(samples_seen.load(), 256u * 2);

  stream.value().reset();
  const int after_drop = calls.load();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls.load(), after_drop) << "the callback ran after the stream was dropped";
}

// libjack ends a closing client's process thread with asynchronous cancellation, even while our
// callback runs: the stream must be dropped without unwinding the callback from wherever it was
// (which ends the process with "terminate called without an active exception").
TEST(RtAudioJack, DroppingAStreamLetsARunningCallbackFinish) {
  RtAudioLayer layer(testing::jack_client_name());
  const DevicePtr system = find_device(layer, "system", Direction::Output);
  ASSERT_TRUE(system);

  std::atomic<bool> slow{false};
  std::atomic<bool> inside{false};
  std::atomic<int> finished{0};
  std::atomic<int> steps{0};
  auto stream = system->build_output_stream(
      StreamConfig{std::nullopt, 48000, 2},
      [&](float* data, std::size_t samples) {
        std::fill_n(data, samples, 0.0f);
        if (slow.load()) {
          inside.store(true);
          testing::busy_without_throwing([&] { steps.fetch_add(1); }, 500ms);
          finished.fetch_add(1);
        }
      },
      nullptr);
  ASSERT_TRUE(stream) << stream.error();
  ASSERT_EQ(stream.value()->start(), std::nullopt);
  slow.store(true);
  ASSERT_TRUE(eventually([&] { return inside.load(); }));
  stream.value().reset();
  EXPECT_GE(finished.load(), 1) << "the callback was cut off";
}

TEST(RtAudioJack, InputStreamRuns) {
  RtAudioLayer layer(testing::jack_client_name());
  const DevicePtr system = find_device(layer, "system", Direction::Input);
  ASSERT_TRUE(system);
  std::atomic<int> calls{0};
  auto stream = system->build_input_stream(
      StreamConfig{std::nullopt, 48000, 2},
      [&](const float*, std::size_t samples) {
        if (samples == 512) calls.fetch_add(1);
      },
      nullptr);
  ASSERT_TRUE(stream) << stream.error();
  EXPECT_EQ(stream.value()->start(), std::nullopt);
  EXPECT_TRUE(eventually([&] { return calls.load() >= 5; }));
}

// A server of one test's own, which the test may stop; JACK_DEFAULT_SERVER names it while it
// lives.
class OwnServer {
 public:
  OwnServer()
      : folder_(std::filesystem::temp_directory_path() /
                ("dobrix-lost-server-" + std::to_string(getpid()))) {
    if (const char* shared = std::getenv("JACK_DEFAULT_SERVER")) shared_ = shared;
    started_ = script("start") == 0;
    setenv("JACK_DEFAULT_SERVER", LOST_JACK_SERVER, 1);
  }
  ~OwnServer() {
    stop();
    if (shared_) {
      setenv("JACK_DEFAULT_SERVER", shared_->c_str(), 1);
    } else {
      unsetenv("JACK_DEFAULT_SERVER");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  bool started() const { return started_; }
  bool stop() { return script("stop") == 0; }

 private:
  int script(const char* action) const {
    return std::system(("'" JACK_SERVER_SCRIPT "' " + std::string(action) +
                        " " LOST_JACK_SERVER " '" + folder_.string() + "'")
                           .c_str());
  }

  std::filesystem::path folder_;
  std::optional<std::string> shared_;
  bool started_ = false;
};

// The server going away under a playing stream: its reason comes once through the error
// callback, and the stream still closes when its owner drops it.
TEST(RtAudioJack, LostServerIsReported) {
  OwnServer server;
  ASSERT_TRUE(server.started());
  RtAudioLayer layer(testing::jack_client_name());
  const DevicePtr system = find_device(layer, "system", Direction::Output);
  ASSERT_TRUE(system);

  std::atomic<int> calls{0};
  std::mutex mutex;
  std::vector<std::string> errors;
  auto stream = system->build_output_stream(
      StreamConfig{std::nullopt, 48000, 2},
      [&](float* data, std::size_t samples) {
        std::fill_n(data, samples, 0.0f);
        calls.fetch_add(1);
      },
      [&](const std::string& error) {
        std::lock_guard lock(mutex);
        errors.push_back(error);
      });
  ASSERT_TRUE(stream) << stream.error();
  ASSERT_EQ(stream.value()->start(), std::nullopt);
  ASSERT_TRUE(eventually([&] { return calls.load() >= 5; }));

  ASSERT_TRUE(server.stop());
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return !errors.empty();
  }));
  stream.value().reset();
  std::lock_guard lock(mutex);
  EXPECT_EQ(errors, std::vector<std::string>{"JACK server has been closed"});
}

TEST(RtAudioJack, WrongRateFailsToBuild) {
  RtAudioLayer layer(testing::jack_client_name());
  const DevicePtr system = find_device(layer, "system", Direction::Output);
  ASSERT_TRUE(system);
  auto stream = system->build_output_stream(
      StreamConfig{std::nullopt, 44100, 2}, [](float*, std::size_t) {}, nullptr);
  ASSERT_FALSE(stream);
  EXPECT_FALSE(stream.error().empty());
}

}  // namespace
}  // namespace dobrix::varne_standalone
