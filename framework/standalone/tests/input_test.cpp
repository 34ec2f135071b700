/*
 * Follows microphone samples from the device callback through the input queue to the instrument.
 * The first tests use the pieces alone: push_input_frames turns interleaved samples into frames,
 * and apply_input_state opens or closes the stream to match the wanted state. The later ones start
 * a whole tone host on a fake layer, where the stream is opened in the background, so they wait
 * for the state to change before pumping. Several compare the exact text on stderr, so the verbose
 * setting has to be off unless a test turns it on.
 */
#include "framework/standalone/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/standalone/tests/audio_test_util.h"
#include "framework/standalone/verbose.h"

namespace dobrix::varne_standalone::audio::testing {
namespace {

// Pops until the queue reports nothing left, so the queue is empty afterwards and the frames come
// oldest first.
std::vector<InputFrame> drain(InputQueue& queue) {
  std::vector<InputFrame> frames;
  while (auto frame = queue.pop()) frames.push_back(*frame);
  return frames;
}

// Slots past the given samples keep the values a new InputFrame has, which is what the tests
// expect of channels that were not fed. The copy has no bounds check: pass no more samples than a
// frame has slots.
InputFrame frame_of(std::vector<float> samples) {
  InputFrame frame;
  std::copy(samples.begin(), samples.end(), frame.samples.begin());
  return frame;
}

TEST(StandaloneOutputInput, DeviceFramesBecomeInputFrames) {
  struct Case {
    const char* name;
    std::size_t stream_channels;
    std::size_t output_channels;
    std::vector<float> samples;
    std::vector<InputFrame> frames;
  };
  // Mono is copied to each output channel, so 0.5 becomes {0.5, 0.5}; wider inputs map channel to
  // channel and lose what exceeds the outputs, so six samples 1 to 6 leave {1, 2}. Two channels on
  // six outputs are not spread. Three samples at two channels make one frame and the third is
  // dropped. With no output channels a frame is still queued, with nothing filled in.
  const std::vector<Case> cases{
      {"mono input, two-channel output",
       1,
       2,
       {0.5f, -0.25f},
       {frame_of({0.5f, 0.5f}), frame_of({-0.25f, -0.25f})}},
      {"mono input fills at most 16 slots",
       1,
       20,
       {0.5f},
       {frame_of(std::vector<float>(16, 0.5f))}},
      {"six channels on a two-channel output", 6, 2, {1, 2, 3, 4, 5, 6}, {frame_of({1, 2})}},
      {"two channels on a six-channel output",
       2,
       6,
       {1, 2, 3, 4},
       {frame_of({1, 2}), frame_of({3, 4})}},
      {"trailing partial frame ignored", 2, 2, {1, 2, 3}, {frame_of({1, 2})}},
      {"no output channels", 2, 0, {1, 2}, {frame_of({})}},
  };
  for (const Case& c : cases) {
    // Room for more frames than any case produces, so nothing is dropped for lack of space.
    InputQueue queue(16);
    push_input_frames(c.samples.data(), c.samples.size(), c.stream_channels, c.output_channels,
                      queue);
    const std::vector<InputFrame> got = drain(queue);
    ASSERT_EQ(got.size(), c.frames.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].samples, c.frames[i].samples) << c.name << ", frame " << i;
    }
  }
}

TEST(StandaloneOutputInput, QueueHoldsATenthOfASecondAndDropsTheOldest) {
  EXPECT_EQ(input_queue_capacity(44100.0), 4410u);
  EXPECT_EQ(input_queue_capacity(48000.0), 4800u);
  // A tenth of 5 is below one frame; the capacity stays at least 1.
  EXPECT_EQ(input_queue_capacity(5.0), 1u);
  InputQueue queue(input_queue_capacity(44100.0));
  // One sample more than the 4410 frames that fit: sample 0 is pushed out and the oldest frame
  // left holds 1.
  std::vector<float> samples(4411);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = float(i);
  push_input_frames(samples.data(), samples.size(), 1, 1, queue);
  const auto frames = drain(queue);
  ASSERT_EQ(frames.size(), 4410u);
  EXPECT_EQ(frames.front().samples[0], 1.0f);
}

// The input stream opened and closed by hand, as the worker does.
TEST(StandaloneOutputInput, DisablingEmptiesTheQueueSoNothingReplays) {
  FakeAudioLayer layer;
  layer.set_default_input(layer.add(FakeAudioLayer::input_device("Mic", 1, 48000)));
  auto queue = std::make_shared<InputQueue>(4800);
  InputCells cells;
  // The channel count to ask the device for; the one-channel microphone cannot meet it, which
  // brings on the fallback below.
  cells.channels.store(2);
  std::unique_ptr<AudioStream> stream;

  ::testing::internal::CaptureStderr();
  apply_input_state(stream, true, std::nullopt, cells, queue, 48000.0, layer);
  // The mono microphone cannot open two channels: its own format is used.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "mic: device can't open 2 ch @ 48000 Hz; using its default 1 ch @ 48000 Hz\n");
  ASSERT_TRUE(stream);
  EXPECT_TRUE(cells.active.load());
  EXPECT_EQ(layer.requests().back().config, (StreamConfig{std::nullopt, 48000, 1}));
  // These two frames are deliberately left in the queue, so that the disable has something to
  // clear.
  EXPECT_TRUE(layer.pump_input({0.25f, 0.5f}));
  EXPECT_EQ(*cells.device_name.lock(), "Mic");

  apply_input_state(stream, false, std::nullopt, cells, queue, 48000.0, layer);
  EXPECT_FALSE(stream);
  EXPECT_FALSE(cells.active.load());
  EXPECT_FALSE(queue->pop()) << "stale frames survived the disable";

  ::testing::internal::CaptureStderr();
  apply_input_state(stream, true, std::nullopt, cells, queue, 48000.0, layer);
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(cells.active.load());
  EXPECT_FALSE(queue->pop()) << "re-enabling replayed frames";
  // One request for each enable: the two-channel format that did not fit made no request of its
  // own.
  EXPECT_EQ(layer.requests().size(), 2u);
  apply_input_state(stream, true, std::nullopt, cells, queue, 48000.0, layer);
  EXPECT_EQ(layer.requests().size(), 2u) << "a running stream was opened again";
}

TEST(StandaloneOutputInput, EnableFailures) {
  struct Case {
    const char* name;
    std::optional<FakeAudioLayer::Device> device;
    std::string err;
  };
  // Two channels at 48000 Hz match what is asked for, so no fallback message comes before the
  // expected error.
  auto broken = FakeAudioLayer::input_device("Mic", 2, 48000);
  broken.build_error = "busy";
  auto stuck = FakeAudioLayer::input_device("Mic", 2, 48000);
  stuck.start_error = "no clock";
  const std::vector<Case> cases{
      {"no device", std::nullopt, "mic enable failed: no input device available\n"},
      {"build", broken, "mic enable failed: could not build input stream: busy\n"},
      {"start", stuck, "mic enable failed: could not start input stream: no clock\n"},
  };
  for (const Case& c : cases) {
    FakeAudioLayer layer;
    if (c.device) layer.set_default_input(layer.add(*c.device));
    auto queue = std::make_shared<InputQueue>(16);
    InputCells cells;
    cells.channels.store(2);
    std::unique_ptr<AudioStream> stream;
    ::testing::internal::CaptureStderr();
    apply_input_state(stream, true, std::nullopt, cells, queue, 48000.0, layer);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err) << c.name;
    // A failed start also leaves no stream behind, although building it had succeeded.
    EXPECT_FALSE(stream) << c.name;
    EXPECT_FALSE(cells.active.load()) << c.name;
  }
}

TEST(StandaloneOutputInput, MonoMicrophoneFeedsTheInstrumentsInput) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers", 2, 48000));
  layer->set_default_input(layer->add(FakeAudioLayer::input_device("Mic", 1, 48000)));
  cli::Options options;
  options.input_enabled = true;
  // The "Input:" line looked for below is asked for with verbose output. The setting is
  // process-wide, so it is switched off again before later tests compare stderr.
  cli::set_verbose(true);
  ::testing::internal::CaptureStderr();
  constexpr ToneSetup kWithInput{1, true, false};
  auto handles = start_tone<kWithInput>(options, layer);
  ASSERT_TRUE(handles) << handles.error();
  // The stream is opened on another thread after start_tone returns; pumping earlier could find no
  // running input.
  ASSERT_TRUE(eventually([&] { return handles.value().input.is_enabled(); }));
  cli::set_verbose(false);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Input:  Mic (enabled)\n"), std::string::npos) << err;
  EXPECT_TRUE(handles.value().has_inputs);
  EXPECT_EQ(handles.value().input.current_name(), "Mic");

  ASSERT_TRUE(layer->pump_input({0.5f, 0.25f}));
  const std::vector<float> out = layer->pump(2);
  // The instrument adds its one input to both outputs; two queued frames, two output frames.
  EXPECT_EQ(out, (std::vector<float>{0.5f, 0.5f, 0.25f, 0.25f}));

  handles.value().input.set_enabled(false);
  ASSERT_TRUE(eventually([&] { return !handles.value().input.is_enabled(); }));
  // With the input closed the output is silent again, so no earlier frame is replayed.
  EXPECT_EQ(layer->pump(2), (std::vector<float>{0, 0, 0, 0}));
}

TEST(StandaloneOutputInput, MissingInputDeviceIsANote) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers"));
  ::testing::internal::CaptureStderr();
  constexpr ToneSetup kWithInput{1, true, false};
  auto handles = start_tone<kWithInput>({}, layer);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Note: no input device found - input-enable will be a no-op.\n");
  ASSERT_TRUE(handles) << handles.error();
  // The start succeeded all the same: a missing microphone does not keep the instrument from
  // playing.
  EXPECT_FALSE(handles.value().input.device_found());
  // The input route the menus check starts direct and follows what was set.
  EXPECT_EQ(handles.value().input.route_word(), ChannelRoute::direct().word());
  handles.value().input.set_channel_route(ChannelRoute::mono(3));
  EXPECT_EQ(handles.value().input.route_word(), ChannelRoute::mono(3).word());
}

TEST(StandaloneOutputInput, PluginWithoutInputsStaysInert) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers"));
  layer->set_default_input(layer->add(FakeAudioLayer::input_device("Mic")));
  ::testing::internal::CaptureStderr();
  // The default ToneSetup is used here, without the input of kWithInput, although the layer does
  // offer a microphone.
  auto handles = start_tone({}, layer);
  ASSERT_TRUE(handles) << handles.error();
  handles.value().input.set_enabled(true);
  // There is no event to wait for when nothing should happen, so this gives a wrongly opened
  // stream time to show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(handles.value().input.is_enabled());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(handles.value().input.current_name(), std::nullopt);
  for (const auto& request : layer->requests()) EXPECT_EQ(request.direction, Direction::Output);
}

}  // namespace
}  // namespace dobrix::varne_standalone::audio::testing
