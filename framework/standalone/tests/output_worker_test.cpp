/*
 * Tests how the output worker opens a stream, switches its rate, device, buffer size or bus
 * layout, and returns to the previous setup when a switch fails. Rig joins a worker and a
 * controller through shared cells and puts a fake audio layer beneath them. Commands are handed
 * straight to the worker, and the outcome is read from the controller, the layer's recorded
 * requests and the resets the tone plug-in has noted. Tests that run commands call open_first()
 * beforehand, so that there is a stream to switch.
 */
#include "framework/standalone/output_worker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/standalone/tests/audio_test_util.h"

namespace dobrix::varne_standalone::audio::testing {
namespace {

// The worker driven on the test thread: each command has run when handle() returns.
struct Rig {
  explicit Rig(std::shared_ptr<FakeAudioLayer> fake,
               std::vector<varne::BusLayout> layouts = TonePlugin<>::create()->bus_layouts())
      : layer(std::move(fake)) {
    resources.host = layer;
    resources.runtime = std::make_shared<RuntimeLock>(TonePlugin<ToneSetup{3}>::create());
    resources.midi_queue = midi::make_midi_queue();
    resources.state_queue = std::make_shared<StateQueue>(1);
    resources.input_queue = std::make_shared<InputQueue>(4800);
    resources.input = std::make_shared<InputCells>();
    resources.output = std::make_shared<OutputCells>();
    // The same 48000 is given to the transport, the stream configuration and the worker below.
    // Keep them equal, or the tests start from a state that disagrees with itself.
    resources.output->sample_rate.store(48000);
    resources.transport = Transport(120.0, 48000.0);
    // The largest block the plug-in is taken to be ready for. At 8192 the default streams stay
    // below it, so a device switch alone causes no reset; the test of larger blocks lowers it
    // first.
    resources.max_block = std::make_shared<std::atomic<std::uint32_t>>(8192);
    // The receiving end goes away with the constructor, so nothing carries out what the controller
    // sends. Tests pass commands to run() instead.
    auto [sender, receiver] = Channel<OutputCmd>::open();
    controller.emplace(sender, resources.output);
    const LayoutTriple layout = layout_at_index(layouts, 0);
    worker.emplace(OutputWorkerSetup{std::nullopt, StreamConfig{std::nullopt, 48000, 2},
                                     SampleFormat::F32, 48000.0, layout, false, layouts,
                                     resources});
  }

  // Runs what the controller sent, in order.
  void run(const OutputCmd& command) { worker->handle(command); }

  // Returns a copy made under the runtime lock, so the list can be examined after the lock is
  // released. The ToneSetup must be the one the runtime was created with in the constructor.
  std::vector<varne::ResetContext> resets() {
    auto guard = resources.runtime->lock();
    return tone<ToneSetup{3}>(guard).resets;
  }

  std::shared_ptr<FakeAudioLayer> layer;
  OutputResources resources;
  std::optional<OutputController> controller;
  std::optional<OutputWorker> worker;
};

FakeAudioLayer::Device two_rates(std::string name) {
  auto d = FakeAudioLayer::output_device(std::move(name), 2, 48000);
  // Each entry has equal lowest and highest rates, so exactly 44100 and 48000 are on offer and a
  // rate such as 12345 fits neither.
  d.output_configs = std::vector<SupportedConfig>{{2, 44100, 44100}, {2, 48000, 48000}};
  return d;
}

TEST(StandaloneOutputWorker, UnsupportedRateLeavesTheStreamRunning) {
  Rig rig(layer_with(two_rates("Speakers")));
  ASSERT_EQ(rig.worker->open_first(), std::nullopt);
  ::testing::internal::CaptureStderr();
  rig.run({OutputCmd::SetSampleRate{12345}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "sample rate 12345 Hz not supported on the current output\n");
  // Still the one request from open_first(): the rate is turned down before the running stream is
  // touched.
  EXPECT_EQ(rig.layer->requests().size(), 1u);
  EXPECT_EQ(rig.layer->live_streams(), 1u);
  EXPECT_EQ(rig.controller->sample_rate(), 48000u);
  // 16 frames of two channels make 32 samples, which shows that the old stream still delivers.
  EXPECT_EQ(rig.layer->pump(16).size(), 32u);
}

TEST(StandaloneOutputWorker, SampleRateSwitchResetsOrRestores) {
  auto device = two_rates("Speakers");
  // Refuses only 44100 Hz together with 128 frames. The first switch to 44100, with no buffer size
  // set, therefore succeeds, and the same switch fails once 128 frames have been chosen.
  device.refuse = [](const StreamConfig& c) -> std::optional<std::string> {
    if (c.sample_rate == 44100 && c.buffer_frames == 128) return "rate refused";
    return std::nullopt;
  };
  Rig rig(layer_with(device));
  ASSERT_EQ(rig.worker->open_first(), std::nullopt);

  rig.run({OutputCmd::SetSampleRate{44100}});
  EXPECT_EQ(rig.controller->sample_rate(), 44100u);
  EXPECT_EQ(rig.layer->requests().back().config.sample_rate, 44100u);
  // The tempo has to survive the change of rate, while the plug-in is reset with the new one.
  EXPECT_EQ(rig.resources.transport.snapshot().tempo, 120.0);
  ASSERT_FALSE(rig.resets().empty());
  EXPECT_EQ(rig.resets().back().sample_rate, 44100.0);

  rig.run({OutputCmd::SetSampleRate{48000}});
  rig.run({OutputCmd::SetBufferSize{128}});  // builds at 48000 with 128 frames
  ::testing::internal::CaptureStderr();
  rig.run({OutputCmd::SetSampleRate{44100}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "sample-rate switch failed: could not build output stream: rate refused; restoring "
            "previous rate\n");
  EXPECT_EQ(rig.controller->sample_rate(), 48000u);
  // The last request is the restoring one. It brings back the chosen 128 frames as well as the old
  // rate.
  EXPECT_EQ(rig.layer->requests().back().config, (StreamConfig{128, 48000, 2}));
  EXPECT_EQ(rig.layer->live_streams(), 1u);
  EXPECT_EQ(rig.resets().back().sample_rate, 48000.0);
}

TEST(StandaloneOutputWorker, FailedDeviceSwitchRestoresThePreviousDevice) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers"));
  auto broken = FakeAudioLayer::output_device("Broken");
  // This device is found but fails when its stream starts, a later stage than "Nowhere", which
  // matches no device. Both must end in the same restore.
  broken.start_error = "no clock";
  layer->add(broken);
  layer->add(FakeAudioLayer::output_device("Headphones"));
  Rig rig(layer);
  ASSERT_EQ(rig.worker->open_first(), std::nullopt);
  EXPECT_EQ(rig.controller->current_name(), "Speakers");

  // The lower-case name finds "Headphones", so device names are matched without regard to case.
  rig.run({OutputCmd::SetDevice{"headphones"}});
  EXPECT_EQ(rig.controller->current_name(), "Headphones");

  ::testing::internal::CaptureStderr();
  rig.run({OutputCmd::SetDevice{"Broken"}});
  rig.run({OutputCmd::SetDevice{"Nowhere"}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "output device switch failed: could not start output stream: no clock; restoring "
            "previous device\n"
            "output device switch failed: no output device matching 'Nowhere'; restoring "
            "previous device\n");
  EXPECT_EQ(rig.controller->current_name(), "Headphones");
  // Devices count from 0 in the order added, so 2 is "Headphones". The restore went back to the
  // device in use before the switch, not to the default "Speakers".
  EXPECT_EQ(rig.layer->requests().back().device, 2u);
  EXPECT_EQ(rig.layer->live_streams(), 1u);
  // No reset: the device changed, not the rate or the largest block.
  EXPECT_TRUE(rig.resets().empty());
}

// The device to restore is looked up by the name in the shared cell, so overwriting that cell is
// enough to make the lookup miss.
TEST(StandaloneOutputWorker, RestoreFallsBackToTheDefaultDevice) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers"));
  Rig rig(layer);
  ASSERT_EQ(rig.worker->open_first(), std::nullopt);
  // The current name no longer matches any device: the restore takes the default one.
  if (auto guard = rig.resources.output->device_name.lock()) *guard = "Gone";
  ::testing::internal::CaptureStderr();
  rig.run({OutputCmd::SetDevice{"Nowhere"}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "output device switch failed: no output device matching 'Nowhere'; restoring "
            "previous device\n");
  EXPECT_EQ(rig.controller->current_name(), "Speakers");
  EXPECT_EQ(rig.layer->live_streams(), 1u);

  // With every device failing, the worker carries on without a stream.
  rig.layer->set_default_output(std::nullopt);
  // Needed again because the first restore wrote "Speakers" back. With that name in place the
  // lookup would succeed even without a default device.
  if (auto guard = rig.resources.output->device_name.lock()) *guard = "Gone";
  ::testing::internal::CaptureStderr();
  rig.run({OutputCmd::SetDevice{"Nowhere"}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "output device switch failed: no output device matching 'Nowhere'; restoring "
            "previous device\n"
            "failed to restore previous output device: no default audio output device\n");
  EXPECT_FALSE(rig.worker->has_stream());
}

TEST(StandaloneOutputWorker, BufferSizeAndLayoutSwitches) {
  auto device = FakeAudioLayer::output_device("Speakers", 2, 48000);
  // Offers one or two channels at 48000 Hz, so a mono layout can get a stream of its own while a
  // four-channel one cannot.
  device.output_configs = std::vector<SupportedConfig>{{1, 48000, 48000}, {2, 48000, 48000}};
  Rig rig(layer_with(device), TonePlugin<ToneSetup{3}>::create()->bus_layouts());
  ASSERT_EQ(rig.worker->open_first(), std::nullopt);

  rig.run({OutputCmd::SetBufferSize{256}});
  EXPECT_EQ(rig.controller->buffer_size(), 256u);
  // A chosen size becomes the plug-in's largest block even when it is smaller than before: here
  // 256 after the rig's 8192.
  EXPECT_EQ(rig.resets().back().max_block_size, 256u);
  rig.run({OutputCmd::SetBufferSize{std::nullopt}});
  EXPECT_EQ(rig.controller->buffer_size(), std::nullopt);
  // Without a chosen size the request carries none, which leaves the choice to the device.
  EXPECT_EQ(rig.layer->requests().back().config.buffer_frames, std::nullopt);

  rig.run({OutputCmd::SetBusLayout{1}});  // mono: the device offers one channel
  EXPECT_EQ(rig.controller->cells()->layout_index.load(), 1u);
  EXPECT_EQ(rig.controller->device_channels(), 1u);
  EXPECT_EQ(rig.worker->config().channels, 1u);
  rig.run({OutputCmd::SetBusLayout{2}});  // four outputs: keeps the one-channel stream
  EXPECT_EQ(rig.controller->cells()->layout_index.load(), 2u);
  EXPECT_EQ(rig.worker->config().channels, 1u);
  // A note makes the tone audible, so a peak above 0.01 shows that the four-output layout still
  // reaches the one-channel stream.
  rig.resources.midi_queue->force_push(note_on(60));
  EXPECT_GT(peak(rig.layer->pump(64)), 0.01f);
}

TEST(StandaloneOutputWorker, LargerBlockOfALaterStreamResetsOnce) {
  auto small = FakeAudioLayer::output_device("Small");
  small.default_output = DefaultConfig{2, 48000, BufferRange{16, 256}, SampleFormat::F32};
  small.default_buffer_frames = 256;
  auto large = FakeAudioLayer::output_device("Large");
  large.default_output = DefaultConfig{2, 48000, BufferRange{16, 1024}, SampleFormat::F32};
  large.default_buffer_frames = 1024;
  auto layer = layer_with(small);
  layer->add(large);
  Rig rig(layer);
  // Equal to the largest block of "Small", so opening that device first needs no reset. Left at
  // the rig's 8192, the switch to "Large" would not cause one either.
  rig.resources.max_block->store(256);
  ASSERT_EQ(rig.worker->open_first(), std::nullopt);
  EXPECT_TRUE(rig.resets().empty());

  // 1024 is more than the recorded 256, so the plug-in is reset once and the record rises. Going
  // back to "Small" needs only 256, so the record stays at 1024 and no second reset follows.
  rig.run({OutputCmd::SetDevice{"Large"}});
  ASSERT_EQ(rig.resets().size(), 1u);
  EXPECT_EQ(rig.resets()[0].max_block_size, 1024u);
  EXPECT_EQ(rig.resources.max_block->load(), 1024u);
  rig.run({OutputCmd::SetDevice{"Small"}});
  EXPECT_EQ(rig.resets().size(), 1u);
  EXPECT_EQ(rig.resources.max_block->load(), 1024u);
}

TEST(StandaloneOutputWorker, ControllerChannelsAndQueuedCommands) {
  Rig rig(layer_with(FakeAudioLayer::output_device("Speakers")));
  const OutputController& c = *rig.controller;
  struct Case {
    ChannelRoute route;
    std::uint32_t left;
    std::uint32_t right;
  };
  // A stereo route takes the given channel and the next one, so 2 gives 2 and 3. A mono route uses
  // the given channel for both sides, and a pair may run backwards, as 5 and 1 do.
  const std::vector<Case> cases{{ChannelRoute::direct(), 0, 1},
                                {ChannelRoute::stereo(2), 2, 3},
                                {ChannelRoute::mono(2), 2, 2},
                                {ChannelRoute::pair(5, 1), 5, 1}};
  for (const Case& k : cases) {
    c.set_channel_route(k.route);
    EXPECT_EQ(c.left_channel(), k.left) << k.route.debug_text();
    EXPECT_EQ(c.right_channel(), k.right) << k.route.debug_text();
  }
  c.set_channel_route(ChannelRoute::direct());
  // Changing one side keeps the other: the direct route counts as 0 and 1, so a left channel of 3
  // turns it into the pair 3 and 1.
  c.set_left_channel(3);
  EXPECT_EQ(ChannelRoute::from_word(c.cells()->route.load()), ChannelRoute::pair(3, 1));
  EXPECT_EQ(c.right_channel(), 1u);
  // The sides keep different widths: 0x18005 cut to 15 bits is 5, and 0x10007 cut to 16 bits is 7.
  // Higher bits are dropped instead of spilling into the other side of the word.
  c.set_left_channel(0x18005);   // 15 bits kept
  c.set_right_channel(0x10007);  // 16 bits kept
  EXPECT_EQ(ChannelRoute::from_word(c.cells()->route.load()), ChannelRoute::pair(5, 7));

  // Setters that send return at once; the getters show the old values until the worker acts.
  c.set_sample_rate(44100);
  c.set_buffer_size(512);
  EXPECT_EQ(c.sample_rate(), 48000u);
  EXPECT_EQ(c.buffer_size(), std::nullopt);
}

}  // namespace
}  // namespace dobrix::varne_standalone::audio::testing
