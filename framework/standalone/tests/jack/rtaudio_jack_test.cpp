#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "framework/standalone/devices.h"
#include "framework/standalone/rtaudio_layer.h"

// These tests run against the private JACK server that the jack_server fixture starts (dummy
// driver, 48000 Hz, 256-frame periods); JACK_DEFAULT_SERVER names it.

namespace dobrix::varne_standalone {
namespace {

using namespace std::chrono_literals;

// Two build trees may test at once, and tests of one tree run in parallel: every test gets a
// client name of its own.
std::string client_name() {
  return std::string("varne-standalone-") +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
         std::to_string(getpid());
}

template <typename F>
bool eventually(F&& f) {
  for (int i = 0; i < 500; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return f();
}

TEST(RtAudioJack, ListsTheServerAsDefaultDevice) {
  RtAudioLayer layer(client_name());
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
  RtAudioLayer layer(client_name());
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

TEST(RtAudioJack, InputStreamRuns) {
  RtAudioLayer layer(client_name());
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

TEST(RtAudioJack, WrongRateFailsToBuild) {
  RtAudioLayer layer(client_name());
  const DevicePtr system = find_device(layer, "system", Direction::Output);
  ASSERT_TRUE(system);
  auto stream = system->build_output_stream(
      StreamConfig{std::nullopt, 44100, 2}, [](float*, std::size_t) {}, nullptr);
  ASSERT_FALSE(stream);
  EXPECT_FALSE(stream.error().empty());
}

}  // namespace
}  // namespace dobrix::varne_standalone
