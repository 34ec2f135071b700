#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "framework/standalone/audio.h"
#include "framework/standalone/rtaudio_layer.h"
#include "framework/standalone/testing/jack_client_name.h"
#include "framework/standalone/testing/output_global_reset.h"
#include "framework/standalone/testing/tone_plugin.h"
#include "framework/standalone/verbose.h"

// The host started on the private JACK server of the jack_server fixture (dummy driver,
// 48000 Hz, 256-frame periods).

namespace dobrix::varne_standalone::audio {
namespace {

using namespace std::chrono_literals;
using Tone = varne_standalone::testing::TonePlugin<>;

std::size_t blocks(RuntimeLock& runtime) {
  auto guard = runtime.lock();
  // The cast is to a reference, so a runtime holding some other plugin throws std::bad_cast
  // instead of giving a wrong count.
  return dynamic_cast<Tone&>(**guard).logic().blocks;
}

struct Started {
  Fallible<AudioHandles> handles;
  std::string err;
};

// Starts with a stand-in already installed as the process-wide controller, so that the handles
// hold the worker's only command sender and dropping them closes the stream.
Started start(const cli::Options& options) {
  testing::reset_output_global();
  auto [sender, receiver] = Channel<OutputCmd>::open();
  install_output_global(OutputController(sender, std::make_shared<OutputCells>()));
  cli::set_verbose(options.verbose);
  ::testing::internal::CaptureStderr();
  auto handles = start_audio<Tone>(
      options, std::make_shared<RtAudioLayer>(varne_standalone::testing::jack_client_name()));
  std::string err = ::testing::internal::GetCapturedStderr();
  cli::set_verbose(false);
  return {std::move(handles), std::move(err)};
}

// Drops the handles and waits until the worker has closed the stream.
void stop(Fallible<AudioHandles>& handles) {
  // Keeps the runtime alive past the handles, so its block count can still be read while the
  // stream closes.
  std::shared_ptr<RuntimeLock> runtime = handles.value().runtime;
  handles = Fallible<AudioHandles>::failure("stopped");
  std::size_t before = blocks(*runtime);
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(50ms);
    const std::size_t now = blocks(*runtime);
    // A 256-frame period at 48000 Hz lasts about 5.3 ms, so a running stream would add around nine
    // blocks in 50 ms; an unchanged count means it has stopped.
    if (now == before) return;
    before = now;
  }
  ADD_FAILURE() << "the stream kept running after its handles were dropped";
}

bool runs(RuntimeLock& runtime) {
  const std::size_t before = blocks(runtime);
  for (int i = 0; i < 300; ++i) {
    // Asks for five further blocks, not just one, within about three seconds.
    if (blocks(runtime) >= before + 5) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(StandaloneOutputJack, StartsOnTheNamedDevice) {
  cli::Options options;
  options.output = "system";
  options.verbose = true;
  Started s = start(options);
  ASSERT_TRUE(s.handles) << s.handles.error();
  EXPECT_EQ(s.err, "Audio back end: JACK\nOutput: system @ 48000 Hz, 2 ch\n");
  EXPECT_TRUE(runs(*s.handles.value().runtime));
  stop(s.handles);
}

TEST(StandaloneOutputJack, UnsupportedRateFallsBackToTheDeviceRate) {
  cli::Options options;
  options.output = "system";
  options.verbose = true;
  options.sample_rate = 44100;
  Started s = start(options);
  ASSERT_TRUE(s.handles) << s.handles.error();
  EXPECT_EQ(s.err,
            "Audio back end: JACK\n"
            "sample rate 44100 Hz not supported; using device default 48000\n"
            "Output: system @ 48000 Hz, 2 ch\n");
  EXPECT_EQ(s.handles.value().sample_rate, 48000.0);
  stop(s.handles);
}

TEST(StandaloneOutputJack, ServerPeriodRaisesTheBlock) {
  cli::Options options;
  options.buffer = 64;
  Started s = start(options);
  ASSERT_TRUE(s.handles) << s.handles.error();
  RuntimeLock& runtime = *s.handles.value().runtime;
  {
    // The scope ends the lock before runs() below, which takes the same lock for each count.
    auto guard = runtime.lock();
    const auto& resets = dynamic_cast<Tone&>(**guard).logic().resets;
    // The plugin is reset first for the 64 frames asked for, then again for the server's 256, so
    // its maximum block covers what the callback delivers.
    ASSERT_EQ(resets.size(), 2u);
    EXPECT_EQ(resets[0].max_block_size, 64u);
    EXPECT_EQ(resets[1].max_block_size, 256u);
  }
  // Queued before runs(), so the blocks counted there give the callback the chance to take the
  // note; an empty queue afterwards shows that it did.
  s.handles.value().midi_queue->force_push({varne::NoteOn{0, 0, 60, 100}, 0});
  EXPECT_TRUE(runs(runtime));
  EXPECT_FALSE(s.handles.value().midi_queue->pop()) << "the callback left the queue full";
  stop(s.handles);
}

}  // namespace
}  // namespace dobrix::varne_standalone::audio
