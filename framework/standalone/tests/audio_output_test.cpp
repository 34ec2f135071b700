/*
 * Drives the standalone host's start-up and its audio callback with a fake output device and a
 * test instrument, so no sound card is needed. A test describes a device, calls start_tone to open
 * the stream, then pumps the layer by hand, where one pump acts as one device callback. Notes and
 * state bytes travel through the queues in the returned handles, and the callback passes them to
 * the instrument. Results are read from the pumped samples, the shared output cells and the
 * instrument's own records. Those records sit behind the runtime lock, which must be released
 * before a pump that is expected to play.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/fnv1a.h"
#include "framework/core/preset_file.h"
#include "framework/core/state_envelope.h"
#include "framework/standalone/tests/audio_test_util.h"
#include "framework/standalone/verbose.h"
#include "framework/utils/home_dir.h"
#include "testing/alloc_counter.h"

namespace dobrix::varne_standalone::audio::testing {
namespace {

TEST(StandaloneOutput, StartsAfterTheFirstOpenAndPlaysQueuedNotes) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers", 2, 48000));
  auto handles = start_tone({}, layer);
  ASSERT_TRUE(handles) << handles.error();

  // The first stream exists as soon as start_audio returns.
  ASSERT_EQ(layer->requests().size(), 1u);
  // No --buffer was given, so the request leaves the buffer size empty and takes rate and channel
  // count from the device.
  EXPECT_EQ(layer->requests()[0].config, (StreamConfig{std::nullopt, 48000, 2}));
  EXPECT_EQ(layer->live_streams(), 1u);
  EXPECT_EQ(handles.value().sample_rate, 48000.0);
  EXPECT_EQ(handles.value().channels, 2u);
  EXPECT_FALSE(handles.value().has_inputs);
  EXPECT_EQ(handles.value().output.current_name(), "Speakers");
  // This word is the pair of channels 0 and 1: bit 31 marks a pair, the left channel sits above
  // the low 16 bits and the right channel, 1, fills them.
  EXPECT_EQ(handles.value().output.cells()->route.load(), 0x80000001u);
  ASSERT_NE(output_global(), nullptr);
  // The process-wide controller and the returned handles must share one set of cells, so that a
  // change made through either reaches the same stream.
  EXPECT_EQ(output_global()->cells(), handles.value().output.cells());

  // With nothing queued the instrument is quiet, which proves that the sound in the next buffer
  // comes from the note.
  EXPECT_TRUE(silent(layer->pump(256)));
  handles.value().midi_queue->force_push(note_on(60));
  const std::vector<float> played = layer->pump(256);
  EXPECT_GT(peak(played), 0.01f);
}

TEST(StandaloneOutput, BusyRuntimeGivesExactlyThatBufferAsSilence) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers"));
  auto handles = start_tone({}, layer);
  ASSERT_TRUE(handles) << handles.error();
  AudioHandles& h = handles.value();
  {
    // The same thread holds the lock and pumps, so a callback that waited for the lock would never
    // return. It has to give up at once and write silence.
    auto held = h.runtime->lock();
    h.midi_queue->force_push(note_on(60));
    h.midi_queue->force_push(note_on(67));
    EXPECT_TRUE(silent(layer->pump(128)));
    // The instrument was not run at all for the buffer it missed, and the two notes stay in the
    // queue.
    EXPECT_EQ(tone(held).blocks, 0u);
  }
  EXPECT_GT(peak(layer->pump(128)), 0.01f) << "the notes queued meanwhile did not play";
  auto guard = h.runtime->lock();
  // One block, not two: the missed buffer is dropped and not rendered later to catch up.
  EXPECT_EQ(tone(guard).blocks, 1u);
}

TEST(StandaloneOutput, PoisonedRuntimeStaysSilentAndKeepsTheQueue) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers"));
  auto handles = start_tone({}, layer);
  ASSERT_TRUE(handles) << handles.error();
  try {
    // The guard has to be alive when the exception is thrown, because its release during unwinding
    // is what poisons the runtime.
    auto guard = handles.value().runtime->lock();
    throw std::runtime_error("editor failed");
  } catch (const std::runtime_error&) {
  }
  handles.value().midi_queue->force_push(note_on(60));
  EXPECT_TRUE(silent(layer->pump(64)));
  // The callback must find out that the runtime is unusable before it takes events, so the note is
  // still there to pop.
  EXPECT_TRUE(handles.value().midi_queue->pop().has_value()) << "the callback drained the queue";
}

TEST(StandaloneOutput, OnlyTheLaterOfTwoPendingStatesLoads) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers"));
  auto handles = start_tone({}, layer);
  ASSERT_TRUE(handles) << handles.error();
  // Both states are queued before any callback runs, so the first one is already out of date when
  // the callback looks.
  handles.value().state_queue->force_push({1, 2, 3});
  handles.value().state_queue->force_push({4, 5});
  layer->pump(64);
  // A second callback would reveal a first state that had only been delayed instead of dropped.
  layer->pump(64);
  auto guard = handles.value().runtime->lock();
  EXPECT_EQ(tone(guard).loaded_states, (std::vector<std::vector<std::uint8_t>>{{4, 5}}));
}

// The editor's thread made the state bytes: the callback that takes them hands them over
// instead of freeing them.
TEST(StandaloneOutput, TakenStateBytesAreNotFreedInTheCallback) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers"));
  auto handles = start_tone({}, layer);
  ASSERT_TRUE(handles) << handles.error();
  // The buffer is made in advance and filled by pump_into, since pump returns a new vector and its
  // memory traffic would blur the count.
  std::vector<float> buffer(64 * 2);
  layer->pump_into(buffer.data(), buffer.size());  // first-block work
  {
    auto guard = handles.value().runtime->lock();
    tone(guard).calls.reserve(8);  // the test instrument's own record must not grow
    tone(guard).loaded_states.reserve(8);
  }
  // The push comes before the counter exists, so the count covers the callback alone.
  handles.value().state_queue->force_push(std::vector<std::uint8_t>(4096, 7));
  // Lives outside the inner scope so that the count is taken before the test's own later work can
  // free anything.
  std::size_t frees = 0;
  {
    dobrix::testing::AllocCounter counter;
    layer->pump_into(buffer.data(), buffer.size());
    frees = counter.frees();
  }
  EXPECT_EQ(frees, 0u);
  auto guard = handles.value().runtime->lock();
  // Shows that the state really was loaded in the counted callback; zero frees would mean nothing
  // if the bytes had stayed in the queue.
  ASSERT_EQ(tone(guard).loaded_states.size(), 1u);
  EXPECT_EQ(tone(guard).loaded_states[0].size(), 4096u);
}

TEST(StandaloneOutput, MutedOutputKeepsTheInstrumentRunning) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers"));
  cli::Options options;
  options.output_enabled = false;
  // The line naming the device is printed only in verbose mode. The flag is process-wide, so it is
  // cleared again before the first ASSERT that could leave the test early.
  cli::set_verbose(true);
  ::testing::internal::CaptureStderr();
  auto handles = start_tone(options, layer);
  const std::string err = ::testing::internal::GetCapturedStderr();
  cli::set_verbose(false);
  ASSERT_TRUE(handles) << handles.error();
  EXPECT_EQ(err,
            "Output: Speakers @ 48000 Hz, 2 ch\n"
            "Output: muted at launch - toggle from the Plugin menu or pass --output-enabled on\n");

  // Muting silences the output but not the processing: the note is taken from the queue in the
  // muted block, and sounds on in the next one once the output is enabled.
  handles.value().midi_queue->force_push(note_on(60));
  EXPECT_TRUE(silent(layer->pump(64)));
  handles.value().output.set_enabled(true);
  EXPECT_GT(peak(layer->pump(64)), 0.01f) << "the note held while muted is gone";
  auto guard = handles.value().runtime->lock();
  // The muted block counts as well, so two pumps give two blocks.
  EXPECT_EQ(tone(guard).blocks, 2u);
}

TEST(StandaloneOutput, MidiEventsArriveAtOffsetZeroWithTheirPort) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers"));
  auto handles = start_tone({}, layer);
  ASSERT_TRUE(handles) << handles.error();
  // A transport that plays moves by one buffer per callback.
  handles.value().transport.toggle_playing();
  handles.value().midi_queue->force_push(note_on(60, 3));
  handles.value().midi_queue->force_push({varne::ControlChange{0, 0, 7, 90}, 1});
  layer->pump(480);
  {
    auto guard = handles.value().runtime->lock();
    const auto& logic = tone(guard);
    ASSERT_EQ(logic.seen_count, 2u);
    // In the expected event the 0 after the note is the offset in the block and the 3 is the port
    // given to note_on. Events from the queue carry no finer time, so they land on the first
    // frame.
    EXPECT_EQ(logic.seen[0], (varne::Event{varne::NoteOn{0, 0, 60, 100}, 0, 3}));
    EXPECT_EQ(logic.seen[1], (varne::Event{varne::ControlChange{0, 0, 7, 90}, 0, 1}));
  }
  // 480 frames at 48000 Hz last 0.01 s, and at two beats per second (120 BPM) that moves the
  // transport by 0.02 beats.
  EXPECT_NEAR(handles.value().transport.snapshot().position_beats, 480.0 / 48000.0 * 2.0, 1e-6);
  EXPECT_FALSE(handles.value().midi_queue->pop().has_value());
}

TEST(StandaloneOutput, LaunchLoadsStateThenPresetAfterTheReset) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's directory.
  const fs::path root =
      fs::temp_directory_path() / ("dobrix-audio-launch-" + std::to_string(getpid()));
  fs::create_directories(root / "home");
  fs::create_directories(root / "factory");
  // Home points to an empty directory, so presets of whoever runs the test cannot change the
  // result.
  varne::set_home_for_tests((root / "home").string());
  // Packs one gain value and a short blob in the instrument's state format. Different gains and
  // blobs let the checks below tell which source was loaded, and when.
  auto envelope = [](double gain, std::vector<std::uint8_t> blob) {
    const std::uint32_t ids[] = {varne_standalone::testing::ToneParams::kGain};
    const double values[] = {gain};
    return varne::serialize_state(varne::fnv1a64("test.dobrix.tone"), ids, values, blob, {});
  };
  auto write = [](const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  write(root / "launch.state", envelope(0.25, {'s'}));
  varne::PresetMeta meta;
  meta.uuid = "launch-preset";
  meta.name = "Launch";
  write(root / "factory" / "launch.varnepreset",
        varne::write_preset_file(meta, envelope(0.5, {'p'})));

  cli::Options options;
  options.state = root / "launch.state";
  options.preset = "Launch";
  options.presets_dir = root / "factory";
  auto handles = start_tone(options, layer_with(FakeAudioLayer::output_device("Speakers")));
  // The state and preset are read during start-up, so the home override and the files can go
  // before the first ASSERT, which would otherwise skip this clean-up.
  varne::clear_home_for_tests();
  fs::remove_all(root);
  ASSERT_TRUE(handles) << handles.error();
  auto guard = handles.value().runtime->lock();
  // The reset has to come first, then the state, then the preset; swapping the two loads would let
  // the state file override the preset.
  EXPECT_EQ(tone(guard).calls, (std::vector<std::string>{"reset", "load_state", "load_state"}));
  EXPECT_EQ(tone(guard).loaded_states, (std::vector<std::vector<std::uint8_t>>{{'s'}, {'p'}}));
  // The state set the gain to 0.25 and the preset, loaded after it, replaced that with 0.5.
  EXPECT_EQ((*guard)->params()->get_plain(varne_standalone::testing::ToneParams::kGain), 0.5);
}

// Each case stops the start at a different stage, from choosing the device to starting the stream,
// and compares the whole message the user sees.
TEST(StandaloneOutput, StartUpErrors) {
  struct Case {
    const char* name;
    std::function<void(FakeAudioLayer&)> setup;
    cli::Options options;
    std::string error;
  };
  auto speakers = [](FakeAudioLayer& l) {
    l.set_default_output(l.add(FakeAudioLayer::output_device("Speakers")));
  };
  cli::Options zzz;
  zzz.output = "zzz";
  const std::vector<Case> cases{
      {"no match", speakers, zzz,
       "no output device matching 'zzz'. Run with --list-devices to see available outputs."},
      {"no devices",
       [](FakeAudioLayer&) {},
       {},
       "no default audio output device. Plug in or enable an output, then retry."},
      {"I16 device",
       [](FakeAudioLayer& l) {
         // The device is present and its config can be read, so the sample format alone causes the
         // refusal.
         auto d = FakeAudioLayer::output_device("Old");
         d.default_output = DefaultConfig{2, 48000, std::nullopt, SampleFormat::I16};
         l.set_default_output(l.add(d));
       },
       {},
       "audio output format I16 is not supported (varne standalone handles f32 only)"},
      {"build fails",
       [](FakeAudioLayer& l) {
         // The text after the colon is the layer's own reason, passed on unchanged; the words
         // before it name the step that failed.
         auto d = FakeAudioLayer::output_device("Busy");
         d.build_error = "device in use";
         l.set_default_output(l.add(d));
       },
       {},
       "could not build output stream: device in use"},
      {"start fails",
       [](FakeAudioLayer& l) {
         auto d = FakeAudioLayer::output_device("Stuck");
         d.start_error = "no clock";
         l.set_default_output(l.add(d));
       },
       {},
       "could not start output stream: no clock"},
      {"no default config",
       [](FakeAudioLayer& l) {
         auto d = FakeAudioLayer::output_device("Odd");
         d.default_output = Fallible<DefaultConfig>::failure("not probed");
         l.set_default_output(l.add(d));
       },
       {},
       "could not query default config for the audio output: not probed"},
  };
  for (const Case& c : cases) {
    // Every case gets a new layer, so a device or default set by an earlier case cannot satisfy a
    // later one.
    auto layer = std::make_shared<FakeAudioLayer>();
    c.setup(*layer);
    auto handles = start_tone(c.options, layer);
    ASSERT_FALSE(handles) << c.name;
    EXPECT_EQ(handles.error(), c.error) << c.name;
  }
}

TEST(StandaloneOutput, StartUpWarningsGoOn) {
  auto layer = std::make_shared<FakeAudioLayer>();
  auto device = FakeAudioLayer::output_device("Speakers", 2, 48000);
  // The range covers 44100 to 48000 Hz for two channels, so the 96000 asked for below falls
  // outside it and 44100 lies on its lower edge.
  device.output_configs = std::vector<SupportedConfig>{{2, 44100, 48000}};
  layer->set_default_output(layer->add(device));
  cli::Options options;
  options.bus_layout = 3;
  options.sample_rate = 96000;
  options.output_channels = "9-x";
  options.input_channels = "nope";
  ::testing::internal::CaptureStderr();
  // The first setup value is the number of bus layouts the instrument declares; with 1, index 3 is
  // out of range.
  auto handles = start_tone<ToneSetup{1, false, false}>(options, layer);
  // The whole text is compared, so the order of the warnings is fixed too: layout, sample rate,
  // input route, output route.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "--bus-layout 3: out of range (plugin declares 1 layout(s)); using the default layout\n"
            "sample rate 96000 Hz not supported; using device default 48000\n"
            "--input-channels: ignoring invalid 'nope' (expected 'direct', a channel like '3', or "
            "a pair like '3-4')\n"
            "--output-channels: ignoring invalid '9-x' (expected 'direct', a channel like '3', or "
            "a pair like '3-4')\n");
  ASSERT_TRUE(handles) << handles.error();
  EXPECT_EQ(handles.value().output.cells()->layout_index.load(), 0u);
  EXPECT_EQ(handles.value().sample_rate, 48000.0);

  // A rate a range holds is taken; a channel route given at start replaces the default pair.
  options = {};
  options.sample_rate = 44100;
  options.output_channels = "2";
  // Part of the device name in another case is enough to match "Speakers".
  options.output = "speak";
  handles = start_tone(options, layer);
  ASSERT_TRUE(handles) << handles.error();
  EXPECT_EQ(handles.value().sample_rate, 44100.0);
  // Channels count from 1 in the option and from 0 in the route, so "2" becomes mono(1), whose
  // word is 4.
  EXPECT_EQ(handles.value().output.cells()->route.load(), ChannelRoute::mono(1).word());
  // The layer also holds the request of the first start, hence the look at the last one.
  EXPECT_EQ(layer->requests().back().config.sample_rate, 44100u);
}

// Values the stream cannot use fall back to the device's own choice, and -v says so: a buffer of
// no frames takes the device's default, and a route to channels the device lacks (silence) keeps
// the first two.
TEST(StandaloneOutput, UnusableBufferAndRouteFallBackAndSaySoWithVerbose) {
  auto device = FakeAudioLayer::output_device("Speakers", 2, 48000);
  device.default_output = DefaultConfig{2, 48000, BufferRange{16, 4096}, SampleFormat::F32};
  struct Case {
    const char* route;
    std::string says;
  };
  // A route is dropped as a whole when one of its channels is missing: "2-3" does not keep channel
  // 2. "2-1" only swaps the two channels, so it stays and prints nothing.
  const std::vector<Case> cases{
      {"9-10", "--output-channels '9-10': the output has 2 channels; playing on 1-2\n"},
      {"2-3", "--output-channels '2-3': the output has 2 channels; playing on 1-2\n"},
      {"3", "--output-channels '3': the output has 2 channels; playing on 1-2\n"},
      {"1-4", "--output-channels '1-4': the output has 2 channels; playing on 1-2\n"},
      {"2-1", ""},
  };
  for (const Case& c : cases) {
    auto layer = layer_with(device);
    cli::Options options;
    options.buffer = 0;
    options.output_channels = c.route;
    cli::set_verbose(true);
    ::testing::internal::CaptureStderr();
    auto handles = start_tone(options, layer);
    const std::string err = ::testing::internal::GetCapturedStderr();
    cli::set_verbose(false);
    ASSERT_TRUE(handles) << c.route << ": " << handles.error();
    EXPECT_EQ(err,
              "--buffer 0: no frames; using the device's default buffer\n" + c.says +
                  "Output: Speakers @ 48000 Hz, 2 ch\n")
        << c.route;
    // The zero is turned into no request at all and is not passed to the device as a size.
    EXPECT_EQ(layer->requests().back().config.buffer_frames, std::nullopt) << c.route;
    // Without a usable --buffer the instrument is prepared for the top of the device's range, 4096
    // frames.
    EXPECT_EQ(resets(*handles.value().runtime).at(0).max_block_size, 4096u) << c.route;
    EXPECT_EQ(handles.value().output.cells()->buffer_size.load(), 0u) << c.route;
    const ChannelRoute kept =
        c.says.empty() ? ChannelRoute::pair(1, 0) : ChannelRoute::pair(0, 1);
    EXPECT_EQ(handles.value().output.cells()->route.load(), kept.word()) << c.route;
  }
}

TEST(StandaloneOutput, BusLayoutChannelsFollowTheDeviceWhenOffered) {
  auto layer = std::make_shared<FakeAudioLayer>();
  auto device = FakeAudioLayer::output_device("Wide", 2, 48000);
  device.output_configs = std::vector<SupportedConfig>{{1, 48000, 48000}, {2, 48000, 48000}};
  layer->set_default_output(layer->add(device));
  cli::Options options;
  options.bus_layout = 1;  // mono output: the device offers one channel
  auto handles = start_tone<ToneSetup{3, false, false}>(options, layer);
  ASSERT_TRUE(handles) << handles.error();
  EXPECT_EQ(handles.value().channels, 1u);

  options.bus_layout = 2;  // four outputs: the device does not offer four
  ::testing::internal::CaptureStderr();
  // The same device now meets a layout with four outputs. A missing channel count leads to a
  // warning and not to an error, because the plugin's output can be mapped onto two channels.
  handles = start_tone<ToneSetup{3, false, false}>(options, layer);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "bus-layout: device doesn't offer 4 output channels; keeping the 2-channel device "
            "stream and mapping the plugin's output onto it\n");
  ASSERT_TRUE(handles) << handles.error();
  EXPECT_EQ(handles.value().channels, 2u);
  handles.value().midi_queue->force_push(note_on(60));
  EXPECT_GT(peak(layer->pump(64)), 0.01f);
}

TEST(StandaloneOutput, LargestBlock) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> buffer;
    std::optional<BufferRange> range;
    std::uint32_t expected;
  };
  // An explicit buffer wins. Otherwise the range's maximum counts if it is above 0 and not past
  // 32768, and 8192 stands in for the rest: 4096 is kept, while 40000 and a missing range both
  // give 8192.
  const std::vector<Case> cases{
      {"--buffer 64 beats the range", 64, BufferRange{16, 4096}, 64},
      {"range maximum", std::nullopt, BufferRange{16, 4096}, 4096},
      {"range maximum 0", std::nullopt, BufferRange{0, 0}, 8192},
      {"range maximum past 32768", std::nullopt, BufferRange{16, 40000}, 8192},
      {"no range", std::nullopt, std::nullopt, 8192},
  };
  for (const Case& c : cases) {
    // The rule is checked alone first and then through a full start, to show that the instrument
    // is prepared with the same number.
    EXPECT_EQ(largest_block(c.buffer, c.range), c.expected) << c.name;
    auto device = FakeAudioLayer::output_device("Speakers");
    device.default_output = DefaultConfig{2, 48000, c.range, SampleFormat::F32};
    auto layer = layer_with(device);
    cli::Options options;
    options.buffer = c.buffer;
    auto handles = start_tone(options, layer);
    ASSERT_TRUE(handles) << c.name << ": " << handles.error();
    const auto done = resets(*handles.value().runtime);
    ASSERT_EQ(done.size(), 1u) << c.name;
    EXPECT_EQ(done[0].max_block_size, c.expected) << c.name;
    EXPECT_EQ(done[0].sample_rate, 48000.0) << c.name;
  }
}

TEST(StandaloneOutput, GrantedPeriodBeyondTheBufferRaisesTheLargestBlock) {
  // A JACK server grants its own period whatever --buffer asks.
  auto device = FakeAudioLayer::output_device("system");
  // The device delivers 256 frames per callback although the option asks for 64.
  device.period = 256;
  auto layer = layer_with(device);
  cli::Options options;
  options.buffer = 64;
  auto handles = start_tone(options, layer);
  ASSERT_TRUE(handles) << handles.error();
  const auto done = resets(*handles.value().runtime);
  // The first reset uses the size asked for, since the real period is known only once the stream
  // exists. The second raises it, so that the instrument is ready for 256 frames before it is
  // given such a block.
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].max_block_size, 64u);
  EXPECT_EQ(done[1].max_block_size, 256u);

  handles.value().midi_queue->force_push(note_on(60));
  std::vector<float> buffer(256 * 2);
  // Counting starts without a warm-up block, so even the first callback at the raised size has to
  // manage without allocating.
  dobrix::testing::AllocCounter counter;
  ASSERT_TRUE(layer->pump_into(buffer.data(), buffer.size()));
  EXPECT_EQ(counter.count(), 0u);
  EXPECT_GT(peak(buffer), 0.01f);
}

TEST(StandaloneOutput, SteadyCallbacksAllocateNothing) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers"));
  auto handles = start_tone({}, layer);
  ASSERT_TRUE(handles) << handles.error();
  AudioHandles& h = handles.value();
  std::vector<float> buffer(256 * 2);
  layer->pump_into(buffer.data(), buffer.size());  // first-block work

  dobrix::testing::AllocCounter counter;
  for (int i = 0; i < 1000; ++i) {
    // The notes run through 36 to 59 and start again, so the load varies without leaving the
    // playable range.
    const auto note = std::uint8_t(36 + i % 24);
    h.midi_queue->force_push(note_on(note));
    h.midi_queue->force_push({varne::ControlChange{0, 0, 1, std::uint8_t(i % 128)}, 0});
    // The note is released in the block that starts it, so held notes do not pile up over the
    // thousand callbacks.
    h.midi_queue->force_push({varne::NoteOff{0, 0, note, 0}, 0});
    layer->pump_into(buffer.data(), buffer.size());
  }
  EXPECT_EQ(counter.count(), 0u);
  EXPECT_EQ(counter.frees(), 0u);
}

}  // namespace
}  // namespace dobrix::varne_standalone::audio::testing
