#include "instrument/core/phy.h"

#include <bit>
#include <cmath>

#include "instrument/core/engine_math.h"
#include "instrument/core/lanes4.h"

namespace dobrix {

namespace {

constexpr float kBurstEnd = 0.00001f;
constexpr float kPhyModeLimit = 8.0f;

}  // namespace

// Inline: its one caller takes it on most renewals wherever the shape moves.
[[gnu::always_inline]] inline void PhyState::renew_chains(float shape) {
  chain_shape_bits = std::bit_cast<uint32_t>(shape);
  chains_set = true;

  const float s = std::sqrt(clampf(shape / 127.0f, 0.0f, 1.0f));
  excite_gain = 0.55f + 0.45f * s;
  excite_decay = 0.97f - 0.04f * s;
  // sat_cast: a NaN shape gives no modes rather than an undefined count.
  count = sat_cast<uint32_t>(clampf(round_half_away(6.0f * s) + 6.0f, 6.0f, 12.0f));

  // Higher shapes: more modes, partials spreading apart faster (b) and the high partials damped
  // less steeply (W shrinks from mode to mode by rho).
  const float s0 = 0.32f + 0.68f * s;
  const float s1 = 0.12f + 0.78f * s;
  float w = 400.0f + 14000.0f * s0 * s0;
  float b = 0.6f * s1 * s1 - 0.05f;
  const float a = 0.28f + 0.72f * s;
  const float q = 1.0f - s1;
  const float c = a * (1.0f - 0.15f * (q * q * q * q));
  float rho = 0.15f + 0.85f * c * (2.0f - c);
  const float mu = 0.1f * s1 * (2.0f - s1);
  float r = 1.0f;
  // b shrinks by 0.93 while below zero and by 0.98 otherwise; a positive factor keeps its sign
  // (a zero, a NaN too, stays itself under either), so the first step's factor serves them all.
  const float shrink = b < 0.0f ? 0.93f : 0.98f;

  // The chains run through every mode, a set of four at a time built in registers; lanes past
  // `count` take zeros, and the coefficients they give go to modes past `count`, which nothing
  // reads. Only a count set here leaves modes unused, and nothing steps them while unused: their
  // states are zeroed by the same masks, so they stay silent until the count changes again.
  static_assert(kModes == 12, "three sets of four modes");
  const __m128i index = _mm_setr_epi32(0, 1, 2, 3);
  const __m128i used = _mm_set1_epi32(int(count));
#pragma GCC unroll 3
  for (std::size_t set = 0; set < 3; ++set) {
    float rk[4];
    float wk[4];
#pragma GCC unroll 4
    for (std::size_t k = 0; k < 4; ++k) {
      rk[k] = r;
      wk[k] = w;
      r = r + b;
      b = b * shrink;
      rho = rho + (1.0f - rho) * mu;
      w = w * rho;
    }
    const __m128 in_use =
        _mm_castsi128_ps(_mm_cmplt_epi32(_mm_add_epi32(index, _mm_set1_epi32(int(4 * set))), used));
    _mm_storeu_ps(&chain_r[4 * set], _mm_and_ps(in_use, _mm_setr_ps(rk[0], rk[1], rk[2], rk[3])));
    _mm_storeu_ps(&chain_w[4 * set], _mm_and_ps(in_use, _mm_setr_ps(wk[0], wk[1], wk[2], wk[3])));
    _mm_store_ps(&modes.re[4 * set], _mm_and_ps(in_use, _mm_load_ps(&modes.re[4 * set])));
    _mm_store_ps(&modes.im[4 * set], _mm_and_ps(in_use, _mm_load_ps(&modes.im[4 * set])));
  }
}

void PhyState::renew_coeffs(float inc, float shape) {
  cached_inc = inc;
  cached_shape = shape;
  if (!chains_set || std::bit_cast<uint32_t>(shape) != chain_shape_bits) renew_chains(shape);
  const float f = minf(maxf(std::fabs(inc), 0.00001f), 0.45f);

  // The modes' frequencies, sines and dampings four modes to a lane, each lane the scalar
  // operations in their order (the values are finite and positive, so MINPS and MAXPS agree with
  // minf and maxf): minf(float(k + 1) * f * r, 0.49f) for each mode k.
  static_assert(kModes == 12, "three sets of four modes");
  const __m128 fv = _mm_set1_ps(f);
  const __m128 top = _mm_set1_ps(0.49f);
  const __m128 f4[3] = {
      _mm_min_ps(_mm_mul_ps(_mm_mul_ps(_mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f), fv),
                            _mm_loadu_ps(&chain_r[0])),
                 top),
      _mm_min_ps(_mm_mul_ps(_mm_mul_ps(_mm_setr_ps(5.0f, 6.0f, 7.0f, 8.0f), fv),
                            _mm_loadu_ps(&chain_r[4])),
                 top),
      _mm_min_ps(_mm_mul_ps(_mm_mul_ps(_mm_setr_ps(9.0f, 10.0f, 11.0f, 12.0f), fv),
                            _mm_loadu_ps(&chain_r[8])),
                 top)};
  const __m128 two_pi = _mm_set1_ps(kTwoPi);
  __m128 sines[3];
  if (count > 8) {
    emath::sin(_mm_mul_ps(two_pi, f4[0]), _mm_mul_ps(two_pi, f4[1]), _mm_mul_ps(two_pi, f4[2]),
               sines[0], sines[1], sines[2]);
  } else {
    emath::sin(_mm_mul_ps(two_pi, f4[0]), _mm_mul_ps(two_pi, f4[1]), sines[0], sines[1]);
    sines[2] = _mm_setzero_ps();
  }
  const __m128 one = _mm_set1_ps(1.0f);
  for (std::size_t set = 0; set * 4 < count; ++set) {
    const __m128 g = clamp4(sines[set], _mm_set1_ps(0.001f), _mm_set1_ps(1.2f));
    const __m128 loss = _mm_add_ps(one, _mm_mul_ps(_mm_loadu_ps(&chain_w[4 * set]), f4[set]));
    _mm_store_ps(&modes.g[4 * set], g);
    _mm_store_ps(&modes.damp[4 * set], _mm_div_ps(one, _mm_max_ps(loss, _mm_set1_ps(2.0f))));
  }
}

// One noise value of the burst at its current level, or 0 once it has died. Inline: every
// sample takes one.
[[gnu::always_inline]] inline float PhyState::burst() {
  if (!(excite > kBurstEnd)) return 0.0f;
  return seed.next_bipolar() * excite * excite_gain * 0.4f;
}

float PhyState::output() const {
  // Even and odd modes are summed apart and then added: the order of the additions is part of
  // the model's exact output.
  float even = 0.0f;
  float odd = 0.0f;
  for (std::size_t k = 0; k < count; k += 2) even += modes.re[k];
  for (std::size_t k = 1; k < count; k += 2) odd += modes.re[k];
  return sat(1.35f * (even + odd));
}

float PhyState::render_forward(float inc, float shape) {
  ensure_coeffs(inc, shape);
  const float e = burst();
  if (excite > kBurstEnd) excite = decay_level(excite, excite_decay);
  // `output` from the stepped sets: the even modes' sum in lane 0 and the odd modes' in lane 1,
  // each in its order.
  __m128 sums = _mm_setzero_ps();
  step_modes(modes, count, e, kPhyModeLimit, [&sums](__m128 re) {
    sums = _mm_add_ps(sums, re);
    sums = _mm_add_ps(sums, _mm_movehl_ps(re, re));
  });
  const float both = _mm_cvtss_f32(_mm_add_ss(sums, _mm_shuffle_ps(sums, sums, 1)));
  return sat(1.35f * both);
}

float PhyState::render_reversed(float inc, float shape, const ReverseClock& clock) {
  ensure_coeffs(inc, shape);
  const ModeView used = modes.first(count);
  const uint32_t phase = clock.phase;
  if (phase == ReverseClock::Rising || phase == ReverseClock::Holding) {
    excite = 0.0f;
  } else if (phase == ReverseClock::Peaking) {
    // The burst's own decay run backwards: it reaches full level at the peak.
    excite = emath::pow(clampf(excite_decay, 0.5f, 0.99999f), float(clock.samples));
  }
  if ((phase == ReverseClock::Rising || phase == ReverseClock::Peaking) && excite < 0.05f)
    place_modes(used, seed, clock);
  latch_modes(modes.first(kModes), latched, latched_set, phase);

  const float e = burst();
  if (phase == ReverseClock::Past && excite > kBurstEnd) excite = decay_level(excite, excite_decay);

  step_reversed_modes(used, latched, e, phase, excite >= 0.05f, kPhyModeLimit);
  return output();
}

void PhyState::trigger(uint32_t osc_seed, bool reversed_run) {
  seed.state ^= osc_seed * 0x9E3779B9u + 1u;
  if (seed.state == 0) seed.state = 1;
  if (reversed_run) {
    modes.re.fill(0.0f);
    modes.im.fill(0.0f);
    excite = 0.0f;
  } else {
    // The earlier ring carries on, quieter, under the new strike.
    for (std::size_t k = 0; k < kModes; ++k) {
      modes.re[k] *= 0.35f;
      modes.im[k] *= 0.35f;
    }
    excite = 1.0f;
  }
  latched_set = false;
}

}  // namespace dobrix
