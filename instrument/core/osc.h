#pragma once

// One oscillator of a voice. The state of every wave is held at once, so that a change of wave
// never allocates and a wave that comes back finds its state as it left it.

#include <emmintrin.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "instrument/core/dsp_util.h"
#include "instrument/core/engine_math.h"
#include "instrument/core/lanes4.h"
#include "instrument/core/patch.h"
#include "instrument/core/phx.h"
#include "instrument/core/phy.h"
#include "instrument/core/reverse_clock.h"

namespace dobrix {

// Band-limiting corrections at phase `t` for a step (blep) and a corner (blamp), spread over
// one increment `dt` (clamped to 0.000001..0.5) on each side of the discontinuity. Inline: a
// saw or a square takes them every sample.
inline float blep(float t, float dt) {
  if (t < dt) {
    const float x = t / dt;
    return 2.0f * x - x * x - 1.0f;
  }
  if (t > 1.0f - dt) {
    const float x = (t - 1.0f) / dt;
    return x * x + 2.0f * x + 1.0f;
  }
  return 0.0f;
}
inline float blamp(float t, float dt) {
  if (t < dt) {
    const float x = t / dt - 1.0f;
    return -(x * x * x) / 3.0f;
  }
  if (t > 1.0f - dt) {
    const float x = (t - 1.0f) / dt + 1.0f;
    return x * x * x / 3.0f;
  }
  return 0.0f;
}
// The fractional part with the sign of v (v - trunc(v); the quick form where phases land gives
// the same bits), and the same moved into [0, 1). Inline: every phase step takes them.
inline float frac(float v) { return frac_near(v); }
inline float wrap(float v) {
  const float f = frac(v);
  return f < 0.0f ? f + 1.0f : f;
}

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

  // Shape 0..127 as the fraction 0..1 that the waves reading it take.
  static float shape_fraction(float shape) { return clampf(shape / 127.0f, 0.0f, 1.0f); }
  // The Sin wave's value at phase `t` with shape `shape` (0..127).
  static float sine(float t, float shape) { return driven_sine(t, sine_drive(shape)); }
  // Shape drives the sine into the soft clip: the factor of `shape`, and the wave at phase `t`
  // with that factor.
  static float sine_drive(float shape) { return 1.0f + 3.0f * shape_fraction(shape); }
  static float driven_sine(float t, float drive) { return sat(drive * emath::sin(kTwoPi * t)); }
  // `sine` of four phases with one shape, each lane the bits of the scalar form.
  static __m128 sines(__m128 t, float shape) {
    return driven_sines(emath::sin(sine_args(t)), shape);
  }
  // `sines` in two halves, for a caller that takes the sines of several sets of phases in one
  // call: the arguments of the lane call, then the waves from its results.
  static __m128 sine_args(__m128 t) { return _mm_mul_ps(_mm_set1_ps(kTwoPi), t); }
  static __m128 driven_sines(__m128 sin, float shape) {
    return driven_sines_by(sin, _mm_set1_ps(sine_drive(shape)));
  }
  // The same with the factors of `sine_drive` at hand, for a caller whose shapes hold.
  static __m128 driven_sines_by(__m128 sin, __m128 drive) {
    return sat4(_mm_mul_ps(drive, sin), Consts4{});
  }
  // The phase step that `render` takes after every wave but the struck models.
  void step_phase(float inc) { phase = wrap(phase + inc); }
  // The phase step of `render` alone, for a Sin whose value nobody reads.
  void skip_sine(float inc) { step_phase(inc); }
  // `render` of the Sin wave, to the bit, without the library's truncation.
  float render_sine(float inc, float shape) {
    const float out = sine(phase, shape);
    skip_sine(inc);
    return out;
  }

  // The Tri wave's value at phase `t` with increment `inc` and shape `shape` (0..127).
  static float tri(float t, float inc, float shape) {
    const float s = shape_fraction(shape);
    const float dt = clamp_dt(inc);
    const float w = clampf(0.5f - 0.45f * s, 0.05f, 0.95f);
    const float naive = t < w ? 2.0f * t / w - 1.0f : 1.0f - 2.0f * (t - w) / (1.0f - w);
    const float c = dt / (w * (1.0f - w));
    return clampf(naive + c * blamp(t, dt) - c * blamp(wrap(t - w + 1.0f), dt), -1.0f, 1.0f);
  }
  // `tri` of four phases within 0..1, each with its increment, and one shape: each lane the
  // bits of the scalar form (each lane's branch picks its operands; one division serves both).
  static __m128 tris(__m128 t, __m128 inc, float shape) {
    const float w = clampf(0.5f - 0.45f * shape_fraction(shape), 0.05f, 0.95f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 w4 = _mm_set1_ps(w);
    const __m128 dt =
        clamp4(_mm_andnot_ps(_mm_set1_ps(-0.0f), inc), _mm_set1_ps(0.000001f), _mm_set1_ps(0.5f));
    const __m128 rising = _mm_cmplt_ps(t, w4);
    const __m128 q =
        _mm_div_ps(_mm_mul_ps(_mm_set1_ps(2.0f), lanes_detail::blend(rising, t, _mm_sub_ps(t, w4))),
                   lanes_detail::blend(rising, w4, _mm_set1_ps(1.0f - w)));
    const __m128 naive = lanes_detail::blend(rising, _mm_sub_ps(q, one), _mm_sub_ps(one, q));
    const __m128 c = _mm_div_ps(dt, _mm_set1_ps(w * (1.0f - w)));
    // `wrap` of v = t - w + 1, above 0 and below 2 for these phases (or a NaN), where
    // `frac_near` gives v - 1 at or above 1 and v + 0 below, never below 0.
    const __m128 v = _mm_add_ps(_mm_sub_ps(t, w4), one);
    const __m128 wrapped = _mm_add_ps(v, _mm_and_ps(_mm_cmpge_ps(v, one), _mm_set1_ps(-1.0f)));
    return clamp4(_mm_sub_ps(_mm_add_ps(naive, _mm_mul_ps(c, blamps(t, dt))),
                             _mm_mul_ps(c, blamps(wrapped, dt))),
                  _mm_set1_ps(-1.0f), one);
  }
  // `blamp` of four phases and increments, each lane the bits of the scalar form: +0 in the
  // lanes near no corner, the divisions left out when every lane is.
  static __m128 blamps(__m128 t, __m128 dt) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 early = _mm_cmplt_ps(t, dt);
    const __m128 near = _mm_or_ps(early, _mm_cmpgt_ps(t, _mm_sub_ps(one, dt)));
    if (_mm_movemask_ps(near) == 0) return _mm_setzero_ps();
    const __m128 q = _mm_div_ps(lanes_detail::blend(early, t, _mm_sub_ps(t, one)), dt);
    const __m128 x = lanes_detail::blend(early, _mm_sub_ps(q, one), _mm_add_ps(q, one));
    const __m128 cube = _mm_mul_ps(_mm_mul_ps(x, x), x);
    const __m128 signed_cube = _mm_xor_ps(cube, _mm_and_ps(early, _mm_set1_ps(-0.0f)));
    return _mm_and_ps(near, _mm_div_ps(signed_cube, _mm_set1_ps(3.0f)));
  }
  // The Saw wave's value at phase `t` with increment `inc` and shape `shape` (0..127).
  static float saw(float t, float inc, float shape) {
    const float s = shape_fraction(shape);
    const float dt = clamp_dt(inc);
    const float v = 2.0f * t - 1.0f - blep(t, dt);
    // Shape bends the ramp towards a square.
    return clampf(std::copysign(emath::pow_abs(v, 1.0f - 0.85f * s), v), -1.0f, 1.0f);
  }
  // `render` of the White, Tri, Saw and Pink waves, to the bit, without its dispatch on the
  // wave.
  float render_white(float inc) {
    const float out = next_noise();
    step_phase(inc);
    return out;
  }
  float render_tri(float inc, float shape) {
    const float out = tri(phase, inc, shape);
    step_phase(inc);
    return out;
  }
  float render_saw(float inc, float shape) {
    const float out = saw(phase, inc, shape);
    step_phase(inc);
    return out;
  }
  float render_pink(float inc) {
    const float out = next_pink();
    step_phase(inc);
    return out;
  }

  // A fresh trigger of the voice: restarts the phase and the sample, reseeds the noise and
  // strikes a struck model.
  void trigger(uint32_t seed, Wave wave, bool reversed);
  // A re-strike of a sounding voice: restarts only the sample or re-strikes a struck model.
  void bounce(uint32_t seed, Wave wave, bool reversed);

  bool operator==(const OscState&) const = default;

 private:
  // The increment over which the band-limiting corrections spread.
  static float clamp_dt(float dt) { return clampf(std::fabs(dt), 0.000001f, 0.5f); }
  float next_noise() {
    Rng r{noise_seed};
    const float n = r.next_bipolar();
    noise_seed = r.state;
    return n;
  }
  // One sample of the pink noise: Paul Kellet's economy filter, scaled by a quarter.
  float next_pink() {
    const float w = next_noise();
    pink[0] = 0.99765f * pink[0] + 0.0990460f * w;
    pink[1] = 0.963f * pink[1] + 0.2965164f * w;
    pink[2] = 0.57f * pink[2] + 1.0526913f * w;
    return (pink[0] + pink[1] + pink[2] + 0.1848f * w) * 0.25f;
  }
  float wav(const std::vector<float>* frames, float sample_inc);
};

}  // namespace dobrix
