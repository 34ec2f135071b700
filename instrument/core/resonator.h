#pragma once

// The damped resonator mode that the struck models (Phy, Phx) are built from, and the steps of a
// reversed ring that both models share.

#include <xmmintrin.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "instrument/core/dsp_util.h"
#include "instrument/core/lanes4.h"
#include "instrument/core/reverse_clock.h"

namespace dobrix {

// One step of a mode held as `re` and `im`, with input `e`. `loss` is 1 for a ring that decays, 0
// for one held without loss and -1 for one that grows. Only `re` is limited to ±`limit`: the
// coupled form stays stable as long as one state is bounded, and limiting both would flatten the
// ring's shape.
inline void step_mode(float& re, float& im, float g, float damp, float e, float loss, float limit) {
  im = im + g * re;
  re = clampf(re + g * (e - im - loss * damp * re), -limit, limit);
}

// One mode: a coupled-form oscillator with damping. `re` is its output.
struct Mode {
  float re = 0.0f;
  float im = 0.0f;
  float g = 0.0f;     // frequency coefficient, 0.001 to 1.2
  float damp = 0.0f;  // damping coefficient

  void step(float e, float loss, float limit) { step_mode(re, im, g, damp, e, loss, limit); }

  float magnitude() const;

  bool operator==(const Mode&) const = default;
};

// The first `size` modes of a set of rows, for the steps that visit modes one at a time.
struct ModeView {
  float* re;
  float* im;
  const float* g;
  const float* damp;
  std::size_t size;
};

// The modes of a struck model with each of their four values in a row of its own, so that four
// modes side by side load and store as whole sets.
template <std::size_t N>
struct ModeRows {
  static_assert(N % 4 == 0, "modes are stepped in whole sets of four");
  alignas(16) std::array<float, N> re{};
  alignas(16) std::array<float, N> im{};
  alignas(16) std::array<float, N> g{};
  alignas(16) std::array<float, N> damp{};

  // A copy of mode k.
  Mode operator[](std::size_t k) const { return {re[k], im[k], g[k], damp[k]}; }
  ModeView first(std::size_t count) { return {re.data(), im.data(), g.data(), damp.data(), count}; }

  bool operator==(const ModeRows&) const = default;
};

// Whether a struck model's coefficients worked out for `cached_inc` and `cached_shape` still
// stand for `inc` and `shape`: both close enough to hear no change.
inline bool coeffs_hold(float inc, float shape, float cached_inc, float cached_shape) {
  return std::fabs(inc - cached_inc) < 0.00001f && std::fabs(shape - cached_shape) < 0.35f;
}

// `step_mode` with a loss of 1 of the first `count` modes in turn, four modes at a time in SSE
// lanes: a lane takes the scalar step's operations in the same order (a loss of 1 scales the
// damping exactly), so every bit is the same. A last set is read whole: its lanes past `count` are
// worked out too, from whatever their modes hold, but those modes keep their values. `heard` is
// called with each stepped set's new `re` in turn, +0 in the lanes past `count`, for the caller's
// sums (read from registers, not back from the stores): a sum that starts from +0 is never -0, so
// adding those +0 leaves its bits as they are.
template <std::size_t N, class Heard>
inline void step_modes(ModeRows<N>& modes, std::size_t count, float e, float limit, Heard&& heard) {
  const __m128 ev = _mm_set1_ps(e);
  const __m128 lo = _mm_set1_ps(-limit);
  const __m128 hi = _mm_set1_ps(limit);
  // Unrolled, with no more than N modes in use: at most N / 4 sets run straight through,
  // without the loop's counters.
  if (count > N) __builtin_unreachable();
#pragma GCC unroll 4
  for (std::size_t k = 0; k < count; k += 4) {
    const __m128 re = _mm_load_ps(&modes.re[k]);
    const __m128 im = _mm_load_ps(&modes.im[k]);
    const __m128 g = _mm_load_ps(&modes.g[k]);
    const __m128 damp = _mm_load_ps(&modes.damp[k]);
    __m128 im_next = _mm_add_ps(im, _mm_mul_ps(g, re));
    const __m128 pull = _mm_sub_ps(_mm_sub_ps(ev, im_next), _mm_mul_ps(damp, re));
    __m128 re_next = clamp4(_mm_add_ps(re, _mm_mul_ps(g, pull)), lo, hi);
    if (count - k < 4) {
      const __m128 used = _mm_castsi128_ps(
          _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(int(count - k))));
      heard(_mm_and_ps(used, re_next));
      re_next = lanes_detail::blend(used, re_next, re);
      im_next = lanes_detail::blend(used, im_next, im);
    } else {
      heard(re_next);
    }
    _mm_store_ps(&modes.re[k], re_next);
    _mm_store_ps(&modes.im[k], im_next);
  }
}

// Scales (re, im) to magnitude `target` when target > 0 and the magnitude exceeds 1e-12.
void renorm_mode(float& re, float& im, float target);

// A burst or noise level after one sample of decay; it drops to 0 once inaudible (below 1e-5).
inline float decay_level(float level, float decay) {
  const float v = level * decay;
  return v < 0.00001f ? 0.0f : v;
}

// x² (3 − 2x).
inline float smoothstep(float x) { return x * x * (3.0f - 2.0f * x); }

// The loss factor of a mode step in each reversed phase: the ring grows while the mirrored
// envelope rises, holds at the sustain and decays once the peak is past.
float reversed_loss(uint32_t phase);

// Reversed placement: puts each mode at the magnitude it would have decayed to by the time the
// reversed envelope reaches its peak (plus the decay time while still rising to the sustain), so
// that growing back lands the ring on its struck level. Advances `seed` once per mode; a mode
// started from silence takes its sign from the new seed.
void place_modes(ModeView modes, Rng& seed, const ReverseClock& clock);

// Takes the magnitudes of `modes` into `latched` on the first sample of a reversed sustain and
// keeps them through it; any other phase drops the latch.
void latch_modes(ModeView modes, std::span<float> latched, bool& latched_set, uint32_t phase);

// Caps a mode at magnitude 1.4 while a reversed burst is strong, so that the growing ring cannot
// run away before the peak.
void cap_mode(float& re, float& im);

// One reversed sample of `modes`, driven by `e` with the phase's loss: held at their latched
// magnitudes through the sustain, capped while `strong` around the peak. Returns the sum of their
// real parts.
float step_reversed_modes(ModeView modes, std::span<const float> latched, float e, uint32_t phase,
                          bool strong, float limit);

}  // namespace dobrix
