// The standalone host's own cost per device buffer: the silent test instrument renders nothing,
// so what is timed is the try-lock, the MIDI hand-over, the buffer set-up, block processing and
// the channel routing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/standalone/audio.h"
#include "framework/standalone/testing/fake_audio_layer.h"
#include "framework/standalone/testing/tone_plugin.h"

namespace {

using namespace dobrix::varne_standalone;

constexpr ::dobrix::varne_standalone::testing::ToneSetup kSilent{1, false, true};
using SilentTone = ::dobrix::varne_standalone::testing::TonePlugin<kSilent>;

// 256 frames on 2 channels, with 16 MIDI events queued before each buffer.
void BM_AudioCallback(benchmark::State& state) {
  auto layer = std::make_shared<::dobrix::varne_standalone::testing::FakeAudioLayer>();
  layer->set_default_output(layer->add(
      ::dobrix::varne_standalone::testing::FakeAudioLayer::output_device("Bench", 2, 48000)));
  auto handles = audio::start_audio<SilentTone>(cli::Options{}, layer);
  if (!handles) {
    state.SkipWithError(handles.error().c_str());
    return;
  }
  midi::MidiQueue& queue = *handles.value().midi_queue;
  std::vector<float> buffer(256 * 2);
  std::uint8_t note = 36;
  for (auto _ : state) {
    for (int i = 0; i < 8; ++i) {
      queue.force_push({varne::NoteOn{0, 0, note, 100}, 0});
      queue.force_push({varne::NoteOff{0, 0, note, 0}, 0});
      note = note == 84 ? 36 : note + 1;
    }
    layer->pump_into(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_AudioCallback);

}  // namespace
