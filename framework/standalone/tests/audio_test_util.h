#pragma once

// Helpers of the audio output tests: a fake output device, starting the host on the test
// instrument, and reading what the instrument recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "framework/standalone/tests/eventually.h"
#include "framework/standalone/audio.h"
#include "framework/standalone/testing/fake_audio_layer.h"
#include "framework/standalone/testing/output_global_reset.h"
#include "framework/standalone/testing/tone_plugin.h"

namespace dobrix::varne_standalone::audio::testing {

using varne_standalone::testing::FakeAudioLayer;
using varne_standalone::testing::ToneLogic;
using varne_standalone::testing::TonePlugin;
using varne_standalone::testing::ToneSetup;

inline bool silent(const std::vector<float>& buffer) {
  return std::all_of(buffer.begin(), buffer.end(), [](float x) { return x == 0.0f; });
}

inline float peak(const std::vector<float>& buffer) {
  float p = 0.0f;
  for (float x : buffer) p = std::max(p, std::abs(x));
  return p;
}

// The instrument inside the runtime lock; the caller holds the guard.
template <ToneSetup S = ToneSetup{}>
ToneLogic<S>& tone(RuntimeLock::Guard& guard) {
  return dynamic_cast<TonePlugin<S>&>(**guard).logic();
}

template <ToneSetup S = ToneSetup{}>
std::vector<varne::ResetContext> resets(RuntimeLock& runtime) {
  auto guard = runtime.lock();
  return tone<S>(guard).resets;
}

inline midi::MidiEvent note_on(std::uint8_t note, std::uint8_t port = 0) {
  return {varne::NoteOn{0, 0, note, 100}, port};
}

// Starts the host on the test instrument with a fresh process-wide controller slot.
template <ToneSetup S = ToneSetup{}>
Fallible<AudioHandles> start_tone(const cli::Options& options,
                                  std::shared_ptr<FakeAudioLayer> layer) {
  reset_output_global();
  return start_audio<TonePlugin<S>>(options, std::move(layer));
}

// A layer with one default output device.
inline std::shared_ptr<FakeAudioLayer> layer_with(FakeAudioLayer::Device device) {
  auto layer = std::make_shared<FakeAudioLayer>();
  layer->set_default_output(layer->add(std::move(device)));
  return layer;
}

using varne_standalone::testing::eventually;

}  // namespace dobrix::varne_standalone::audio::testing
