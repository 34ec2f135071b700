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

// One mode: a coupled-form oscillator with damping. `re` is its output.
struct Mode {
  float re = 0.0f;
  float im = 0.0f;
  float g = 0.0f;     // frequency coefficient, 0.001 to 1.2
  float damp = 0.0f;  // damping coefficient

  // One sample with input `e`. `loss` is 1 for a ring that decays, 0 for one held without loss
  // and -1 for one that grows. Only `re` is limited to ±`limit`: the coupled form stays stable
  // as long as one state is bounded, and limiting both would flatten the ring's shape.
  void step(float e, float loss, float limit) {
    im = im + g * re;
    re = clampf(re + g * (e - im - loss * damp * re), -limit, limit);
  }

  float magnitude() const;

  bool operator==(const Mode&) const = default;
};

static_assert(sizeof(Mode) == 4 * sizeof(float));

// Whether a struck model's coefficients worked out for `cached_inc` and `cached_shape` still
// stand for `inc` and `shape`: both close enough to hear no change.
inline bool coeffs_hold(float inc, float shape, float cached_inc, float cached_shape) {
  return std::fabs(inc - cached_inc) < 0.00001f && std::fabs(shape - cached_shape) < 0.35f;
}

// `step(e, 1, limit)` of the first `count` modes in turn, four modes at a time in SSE lanes: a
// lane takes the scalar step's operations in the same order (a loss of 1 scales the damping
// exactly), so every bit is the same. `modes` holds whole sets of four (checked when compiled,
// since a last set is read whole): the lanes of a last set past `count` are worked out too, from
// whatever their modes hold, but those modes keep their values. `heard` is called with each
// stepped set's new `re` in turn, +0 in the lanes past `count`, for the caller's sums (read from
// registers, not back from the stores): a sum that starts from +0 is never -0, so adding those
// +0 leaves its bits as they are.
template <std::size_t N, class Heard>
inline void step_modes(std::array<Mode, N>& modes, std::size_t count, float e, float limit,
                       Heard&& heard) {
  static_assert(N % 4 == 0, "modes are stepped in whole sets of four");
  const __m128 ev = _mm_set1_ps(e);
  const __m128 lo = _mm_set1_ps(-limit);
  const __m128 hi = _mm_set1_ps(limit);
  // Unrolled, with no more than N modes in use: at most N / 4 sets run straight through,
  // without the loop's counters.
  if (count > N) __builtin_unreachable();
#pragma GCC unroll 4
  for (std::size_t k = 0; k < count; k += 4) {
    float* const m0 = &modes[k].re;
    float* const m1 = &modes[k + 1].re;
    float* const m2 = &modes[k + 2].re;
    float* const m3 = &modes[k + 3].re;
    // Each mode read as its two pairs, (re, im) and (g, damp), as the steps and the coefficient
    // updates store them: a whole mode read at once would wait for both stores to land.
    const __m128 re_im01 = lanes_detail::load_pairs(m0, m1);
    const __m128 re_im23 = lanes_detail::load_pairs(m2, m3);
    const __m128 g_damp01 = lanes_detail::load_pairs(m0 + 2, m1 + 2);
    const __m128 g_damp23 = lanes_detail::load_pairs(m2 + 2, m3 + 2);
    const __m128 re = _mm_shuffle_ps(re_im01, re_im23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 im = _mm_shuffle_ps(re_im01, re_im23, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 g = _mm_shuffle_ps(g_damp01, g_damp23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 damp = _mm_shuffle_ps(g_damp01, g_damp23, _MM_SHUFFLE(3, 1, 3, 1));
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
    const __m128 low = _mm_unpacklo_ps(re_next, im_next);
    const __m128 high = _mm_unpackhi_ps(re_next, im_next);
    _mm_storel_pi(reinterpret_cast<__m64*>(m0), low);
    _mm_storeh_pi(reinterpret_cast<__m64*>(m1), low);
    _mm_storel_pi(reinterpret_cast<__m64*>(m2), high);
    _mm_storeh_pi(reinterpret_cast<__m64*>(m3), high);
  }
}

// Scales (re, im) to magnitude `target` when target > 0 and the magnitude exceeds 1e-12.
void renorm_mode(float& re, float& im, float target);
inline void renorm_mode(Mode& m, float target) { renorm_mode(m.re, m.im, target); }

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
void place_modes(std::span<Mode> modes, Rng& seed, const ReverseClock& clock);

// Takes the magnitudes of `modes` into `latched` on the first sample of a reversed sustain and
// keeps them through it; any other phase drops the latch.
void latch_modes(std::span<const Mode> modes, std::span<float> latched, bool& latched_set,
                 uint32_t phase);

// Caps a mode at magnitude 1.4 while a reversed burst is strong, so that the growing ring cannot
// run away before the peak.
void cap_mode(Mode& m);

// One reversed sample of the first `count` modes, driven by `e` with the phase's loss: held at
// their latched magnitudes through the sustain, capped while `strong` around the peak. Returns the
// sum of their real parts.
float step_reversed_modes(std::span<Mode> modes, std::span<const float> latched, std::size_t count,
                          float e, uint32_t phase, bool strong, float limit);

}  // namespace dobrix
