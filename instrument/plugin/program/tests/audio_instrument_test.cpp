/*
 * Runs the instrument's real runtime on the standalone host's audio path over a fake layer, whose
 * buffers the tests pump by hand. Each test adds a fake output device, starts the stream through
 * the fixture, then pushes events into the returned MIDI queue or switches the input on and checks
 * the outcome. The output controller is process-wide, so the fixture resets it before each start.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/tests/audio_test_util.h"
#include "instrument/plugin/tests/temp_home.h"
#include "instrument/plugin/varne_runtime.h"
#include "testing/alloc_counter.h"

// The generic host over the instrument's own runtime.

namespace dobrix::varne_standalone::audio::testing {
namespace {

class StandaloneOutputInstrument : public TempHomeTest {
 protected:
  Fallible<AudioHandles> start(std::shared_ptr<FakeAudioLayer> layer) {
    reset_output_global();
    return start_audio<HotShellWrapper>({}, std::move(layer));
  }
};

TEST_F(StandaloneOutputInstrument, QueuedNotePlaysInTheNextBuffer) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers", 2, 48000));
  auto handles = start(layer);
  ASSERT_TRUE(handles) << handles.error();
  // A silent block first shows that the sound in the next one comes from the note.
  EXPECT_TRUE(silent(layer->pump(256)));
  handles.value().midi_queue->force_push(note_on(48));
  EXPECT_GT(peak(layer->pump(256)), 0.0f);
}

TEST_F(StandaloneOutputInstrument, InputSideStaysInert) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers"));
  layer->set_default_input(layer->add(FakeAudioLayer::input_device("Mic")));
  ::testing::internal::CaptureStderr();
  auto handles = start(layer);
  ASSERT_TRUE(handles) << handles.error();
  EXPECT_FALSE(handles.value().has_inputs);
  handles.value().input.set_enabled(true);
  // Gives a background attempt to open the microphone time to show itself, as an enabled state or
  // a message on stderr.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(handles.value().input.is_enabled());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(StandaloneOutputInstrument, SteadyCallbacksAllocateNothing) {
  auto layer = layer_with(FakeAudioLayer::output_device("Speakers", 2, 48000));
  auto handles = start(layer);
  ASSERT_TRUE(handles) << handles.error();
  midi::MidiQueue& queue = *handles.value().midi_queue;
  std::vector<float> buffer(256 * 2);
  // The first blocks settle the logic's private kit copy and the snapshot.
  for (int i = 0; i < 4; ++i) layer->pump_into(buffer.data(), buffer.size());

  float loudest = 0.0f;
  // Counting starts only after the warm-up blocks and once `buffer` has its full size.
  dobrix::testing::AllocCounter counter;
  for (int i = 0; i < 1000; ++i) {
    // Notes run from 36 to 83 and start over. The bend climbs by 16 up to 15984 at i = 999, so its
    // modulo never wraps.
    const auto note = std::uint8_t(36 + i % 48);
    queue.force_push(note_on(note));
    queue.force_push({varne::ControlChange{0, 0, 74, std::uint8_t(i % 128)}, 0});
    queue.force_push({varne::ChannelPressure{0, 0, std::uint8_t(i % 128)}, 0});
    queue.force_push({varne::PitchBend{std::uint16_t(i * 16 % 16384), 0, 0}, 0});
    if (i % 3 == 0) queue.force_push({varne::NoteOff{0, 0, note, 0}, 0});
    layer->pump_into(buffer.data(), buffer.size());
    for (float x : buffer) loudest = std::max(loudest, std::abs(x));
  }
  EXPECT_EQ(counter.count(), 0u);
  EXPECT_EQ(counter.frees(), 0u);
  // Zero allocations would prove little if the voices had stayed silent.
  EXPECT_GT(loudest, 0.0f);
}

}  // namespace
}  // namespace dobrix::varne_standalone::audio::testing
