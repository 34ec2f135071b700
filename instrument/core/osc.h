#pragma once

// One oscillator of a voice. The state of every wave is held at once, so that a change of wave
// never allocates and a wave that comes back finds its state as it left it.

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "instrument/core/dsp_util.h"
#include "instrument/core/patch.h"
#include "instrument/core/phx.h"
#include "instrument/core/phy.h"
#include "instrument/core/reverse_clock.h"

namespace dobrix {

// Band-limiting corrections at phase `t` for a step (blep) and a corner (blamp), spread over
// one increment `dt` (clamped to 0.000001..0.5) on each side of the discontinuity.
float blep(float t, float dt);
float blamp(float t, float dt);
// The fractional part with the sign of v, and the same moved into [0, 1).
float frac(float v);
float wrap(float v);

struct OscState {
  PhyState phy;
  PhxState phx;
  float phase = 0.0f;  // 0 to below 1
  uint32_t noise_seed = 0x12345678u;
  std::array<float, 3> pink{};  // states of the pink-noise filter
  float wav_pos = 0.0f;         // playback position in frames
  bool wav_done = false;
  bool wav_backwards = false;
  bool wav_from_end = false;  // the next Wav sample first moves to the last frame

  // One sample of `wave`. `frames` is the oscillator's sample data (null when it has none),
  // `inc` the phase increment in cycles per sample (-0.45..0.45), `shape` 0..127, `sample_inc`
  // the Wav playback increment in frames per sample.
  float render(Wave wave, const std::vector<float>* frames, float inc, float shape,
               float sample_inc, const ReverseClock& clock);

  // The Sin wave's value at phase `t` with shape `shape` (0..127).
  static float sine(float t, float shape) { return driven_sine(t, sine_drive(shape)); }
  // Shape drives the sine into the soft clip: the factor of `shape`, and the wave at phase `t`
  // with that factor.
  static float sine_drive(float shape) {
    const float s = clampf(shape / 127.0f, 0.0f, 1.0f);
    return 1.0f + 3.0f * s;
  }
  static float driven_sine(float t, float drive) { return sat(drive * std::sin(kTwoPi * t)); }
  // The phase step of `render` alone, for a Sin whose value nobody reads.
  void skip_sine(float inc) {
    const float f = frac_near(phase + inc);
    phase = f < 0.0f ? f + 1.0f : f;
  }
  // `render` of the Sin wave, to the bit, without the library's truncation.
  float render_sine(float inc, float shape) {
    const float out = sine(phase, shape);
    skip_sine(inc);
    return out;
  }

  // A fresh trigger of the voice: restarts the phase and the sample, reseeds the noise and
  // strikes a struck model.
  void trigger(uint32_t seed, Wave wave, bool reversed);
  // A re-strike of a sounding voice: restarts only the sample or re-strikes a struck model.
  void bounce(uint32_t seed, Wave wave, bool reversed);

  bool operator==(const OscState&) const = default;

 private:
  float next_noise();
  float wav(const std::vector<float>* frames, float sample_inc);
};

}  // namespace dobrix
