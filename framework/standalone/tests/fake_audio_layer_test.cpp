/*
 * Drives the scripted audio layer through its ways to fail and to run: a stream that cannot be
 * built, one that cannot start, and working ones in both directions. Devices are added with their
 * scripted errors, streams are built from them, and the test plays the hardware by pumping frames
 * or samples through the callbacks. Samples pass only between a successful start() and the drop of
 * the stream, and stream requests stay recorded after that.
 */
#include "framework/standalone/testing/fake_audio_layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dobrix::varne_standalone::testing {
namespace {

// The scripted layer stands in for hardware in the tests of everything that opens streams, so
// its own promises are checked here.
TEST(FakeAudioLayer, StreamsAreRecordedDrivenAndDropped) {
  FakeAudioLayer host;
  FakeAudioLayer::Device broken = FakeAudioLayer::output_device("Broken");
  // A build error makes the build call itself fail, while a start error lets the build succeed and
  // comes back from start().
  broken.build_error = "device unplugged";
  FakeAudioLayer::Device stuck = FakeAudioLayer::output_device("Stuck");
  stuck.start_error = "device busy";
  host.add(broken);
  host.add(stuck);
  const std::size_t out = host.add(FakeAudioLayer::output_device("Out", 2, 48000));
  host.set_default_output(out);

  auto failed = host.devices().value()[0]->build_output_stream(
      StreamConfig{std::nullopt, 48000, 2}, [](float*, std::size_t) {}, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "device unplugged");

  auto busy = host.devices().value()[1]->build_output_stream(
      StreamConfig{std::nullopt, 48000, 2}, [](float*, std::size_t) {}, nullptr);
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy.value()->start(), "device busy");
  EXPECT_TRUE(host.pump(4).empty()) << "a stream that failed to start ran";
  // Dropped here so that the later count of live streams covers the next stream alone.
  busy.value().reset();

  std::vector<std::string> errors;
  int calls = 0;
  auto stream = host.default_output_device()->build_output_stream(
      StreamConfig{64, 44100, 2},
      [&](float* data, std::size_t samples) {
        ++calls;
        // Writing the index makes order and length visible: pump(3) counts frames, so two channels
        // give six samples, 0 to 5.
        for (std::size_t i = 0; i < samples; ++i) data[i] = float(i);
      },
      [&](const std::string& e) { errors.push_back(e); });
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream.value()->buffer_frames(), 64u);
  EXPECT_TRUE(host.pump(3).empty()) << "the stream ran before it was started";
  EXPECT_EQ(stream.value()->start(), std::nullopt);
  EXPECT_EQ(host.pump(3), (std::vector<float>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(host.fire_error(Direction::Output, "overload"));
  EXPECT_EQ(errors, std::vector<std::string>{"overload"});

  // The failed build is listed as well: a request is recorded whether or not a stream comes of it.
  // Device numbers are those add() returned, so `out` is 2 here.
  EXPECT_EQ(host.requests(), (std::vector<FakeAudioLayer::StreamRequest>{
                                 {0, Direction::Output, {std::nullopt, 48000, 2}},
                                 {1, Direction::Output, {std::nullopt, 48000, 2}},
                                 {out, Direction::Output, {64, 44100, 2}},
                             }));
  EXPECT_EQ(host.live_streams(), 1u);
  stream.value().reset();
  EXPECT_EQ(host.live_streams(), 0u);
  EXPECT_TRUE(host.pump(3).empty());
  // Of the pumps around this stream, only the one between start() and the drop reached the
  // callback.
  EXPECT_EQ(calls, 1);
}

TEST(FakeAudioLayer, InputStreamsGetPumpedSamples) {
  FakeAudioLayer host;
  host.set_default_input(host.add(FakeAudioLayer::input_device("Mic", 1, 48000)));
  std::vector<float> got;
  auto stream = host.default_input_device()->build_input_stream(
      StreamConfig{std::nullopt, 48000, 1},
      [&](const float* data, std::size_t samples) { got.assign(data, data + samples); }, nullptr);
  ASSERT_TRUE(stream);
  // No buffer size was asked for, so this is the layer's own default.
  EXPECT_EQ(stream.value()->buffer_frames(), 512u);
  // False means that no started stream took the samples.
  EXPECT_FALSE(host.pump_input({1.0f}));
  ASSERT_EQ(stream.value()->start(), std::nullopt);
  EXPECT_TRUE(host.pump_input({0.5f, -0.5f}));
  EXPECT_EQ(got, (std::vector<float>{0.5f, -0.5f}));
}

}  // namespace
}  // namespace dobrix::varne_standalone::testing
