#include "instrument/core/drive_stage.h"

#include <emmintrin.h>

#include <cmath>

#include "instrument/core/adaa_tanh.h"
#include "instrument/core/dsp_util.h"
#include "instrument/core/engine_math.h"
#include "instrument/core/lanes4.h"

namespace dobrix {

namespace {

float follower_coeff(float tau, float sr) { return 1.0f - emath::exp(-1.0f / (tau * sr)); }
float lowpass_coeff(float hz, float sr) { return 1.0f - emath::exp(-kTwoPi * hz / sr); }

// Its own generator, so that crackle does not disturb the filter's other random streams.
float xorshift_u(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return float(x >> 8) / 16777215.0f;
}

float tone_target(FilterKind kind, float cutoff, float n) {
  const float top = 18000.0f - 12500.0f * n;
  const float factor = DriveStage::tone_factor(kind);
  return clampf(factor > 0.0f ? factor * cutoff : top, 70.0f, top);
}

}  // namespace

void DriveStage::refresh(float n, float sr) {
  // Those of the rate alone are worked out again only when the rate moves.
  if (!rate_known || sr != cached_rate) {
    rate_known = true;
    const float e1_attack = follower_coeff(0.003f, sr);
    const float e1_release = follower_coeff(0.030f, sr);
    const float e2_release = follower_coeff(0.150f, sr);
    const float e3_release = follower_coeff(0.002f, sr);
    c_rise = follower_coeff(0.005f, sr);
    c_fall = follower_coeff(0.120f, sr);
    const float low_cut = lowpass_coeff(minf(0.45f * sr, 150.0f), sr);
    rise = {low_cut, e1_attack, e2_release, e3_release};
    fall = {low_cut, e1_release, e2_release, e3_release};
    dc_pole = 1.0f - 125.663712f / sr;
    crackle_coeff = lowpass_coeff(minf(0.45f * sr, 6000.0f), sr);
    slow_coeff = 1.0f - emath::exp(-40.0f / sr);
    crackle_unit = sr / 6000.0f;
  }
  cached_rate = sr;
  cached_n = n;
  const float p = maxf((n - 0.144f) / 0.856f, 0.0f);
  const float q = clampf((n - 0.379921f) / 0.620079f, 0.0f, 1.0f);
  const float r = minf(n / 0.3f, 1.0f);
  low_cut_amount = r / 2.0f;
  o_coeff = lowpass_coeff(minf(0.45f * sr, 16000.0f - 11500.0f * n), sr);
  float pow_a, pow_b;
  emath::pow_to(n, 1.2f, 1.5f, pow_a, pow_b);
  gain_a = 1.0f + 5.0f * pow_a;
  gain_b = 1.0f + 7.0f * pow_b;
  offset_t = emath::tanh(-0.1f * n);
  // p is +0 or above (fmax ignores a NaN); the power of +0 is +0.
  crackle_amount = p > 0.0f ? 0.02f * emath::pow_to(p, 1.5f) : 0.0f;
  sub_amount = 0.2f * q;
}

void DriveStage::set_tone(float fc, float sr) {
  t_coeff = lowpass_coeff(minf(fc, 0.45f * sr), sr);
  t_cutoff = fc;
}

void DriveStage::take_period(uint32_t counter, float sr, uint32_t& period, float& sub_coeff) {
  if (counter >= 9 && float(counter) < 1.5f * sr) {
    period = counter;
    sub_coeff = lowpass_coeff(clampf(1.5f * sr / float(period), 70.0f, 1500.0f), sr);
  }
}

void DriveStage::draw_crackle(uint32_t& seed, float unit, float& value, uint32_t& counter) {
  const float u1 = xorshift_u(seed);
  const float u2 = xorshift_u(seed);
  value = 2.0f * u1 - 1.0f;
  if (std::fabs(value) > 0.97f) value *= 3.0f;
  counter = sat_cast<uint32_t>(std::floor((0.5f + 0.5f * u2) * unit)) + 1;
}

void DriveStage::draw_slow(uint32_t& seed, float sr, float& value, uint32_t& counter) {
  const float u1 = xorshift_u(seed);
  const float u2 = xorshift_u(seed);
  value = 2.0f * u1 - 1.0f;
  counter = sat_cast<uint32_t>(std::floor(sr * (0.06f + 0.18f * u2)));
}

DriveStage::Drive DriveStage::front(float y, float xd, float n, FilterKind kind, float cutoff,
                                    float sr, uint32_t& seed, bool repeat) {
  // 1. Coefficients. A repeated call finds them (and the tone's below) brought up to date for
  // these very settings: the checks would change nothing.
  if (!repeat && needs_refresh(n, sr)) refresh(n, sr);

  // 2. Followers of |y| and the low cut's state, each lane x = flush(x + (in - x) * k): e1 rises
  // at its attack, e2 jumps to a higher |y|, e3 holds a new peak for about a period.
  const float ay = std::fabs(y);
  const float e3_before = follow[kE3];
  {
    const __m128 x = _mm_loadu_ps(follow.data());
    const __m128 in = _mm_move_ss(_mm_set1_ps(ay), _mm_set_ss(y));
    const __m128 above = _mm_cmpgt_ps(in, x);
    const __m128 lane_e1 = _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0));
    const __m128 lane_e2 = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, 0));
    const __m128 attack = _mm_and_ps(above, lane_e1);
    const __m128 k =
        lanes_detail::blend(attack, _mm_loadu_ps(rise.data()), _mm_loadu_ps(fall.data()));
    const __m128 stepped = follow4(x, in, k);
    const __m128 jump = _mm_and_ps(above, lane_e2);
    _mm_storeu_ps(follow.data(), lanes_detail::blend(jump, in, stepped));
  }
  float& e3 = follow[kE3];
  if (ay > e3_before) {
    e3 = ay;
    const float h = period > 0 ? minf(float(period), 0.03f * sr) : 0.01f * sr;
    hold = sat_cast<uint32_t>(h);
  } else if (hold > 0) {
    e3 = e3_before;
    --hold;
  }
  const float e1 = follow[kE1];
  const float w = follow[kW];

  // 3. Sub-octave: a square that flips at every rising zero crossing of the input.
  if (xd > 0.1f && !(zc_sign > 0.0f)) {
    zc_sign = 1.0f;
    take_period(zc_counter, sr, period, sub_coeff);
    zc_counter = 0;
    sub_sign = -sub_sign;
  } else if (xd < -0.1f) {
    zc_sign = -1.0f;
  }
  if (zc_counter < UINT32_MAX) ++zc_counter;
  const bool crossing = period > 0 && uint64_t(zc_counter) <= 2 * uint64_t(period);
  const float sub_in = crossing ? e1 * sub_sign : 0.0f;

  // 4. Crackle, scaled by a slow random wander.
  float crackle = 0.0f;
  if (crackle_amount > 0.0f) {
    if (crackle_counter == 0) {
      draw_crackle(seed, crackle_unit, crackle_value, crackle_counter);
    } else {
      --crackle_counter;
    }
    crackle_smooth = flush(crackle_smooth + (crackle_value - crackle_smooth) * crackle_coeff);
    if (slow_counter == 0) {
      draw_slow(seed, sr, slow_value, slow_counter);
    } else {
      --slow_counter;
    }
    slow_smooth = flush(slow_smooth + (slow_value - slow_smooth) * slow_coeff);
    crackle = crackle_smooth * (1.0f + 0.6f * slow_smooth) * e3 * crackle_amount;
  }

  // 5. Compression, stepped with the sub-octave's low-pass, and low cut.
  const float c_target = 0.9f * n * n * sat(0.35f * gain_a * e1);
  {
    __m64* const at = reinterpret_cast<__m64*>(c_sub.data());
    const __m128 x = _mm_loadl_pi(_mm_setzero_ps(), at);
    const __m128 in = _mm_unpacklo_ps(_mm_set_ss(c_target), _mm_set_ss(sub_in));
    const float c_coeff = c_target > c_sub[kC] ? c_rise : c_fall;
    const __m128 k = _mm_unpacklo_ps(_mm_set_ss(c_coeff), _mm_set_ss(sub_coeff));
    _mm_storel_pi(at, follow4(x, in, k));
  }
  const float c = c_sub[kC];
  const float s = y - low_cut_amount * w + crackle;
  const float bias = 0.2f + 0.25f * n - c + 3.0f * crackle_amount * slow_smooth;

  // 6. The tone low-pass's coefficient (the low-pass runs last); its exponential is recomputed
  // only when the cutoff moves beyond 2 %.
  if (!repeat) {
    const float fc = tone_target(kind, cutoff, n);
    if (t_coeff == 0.0f || std::fabs(fc - t_cutoff) > 0.02f * t_cutoff) set_tone(fc, sr);
  }
  return {s, bias, e1, follow[kE2], c_sub[kSub]};
}

float DriveStage::saturate(const Drive& d, float n) {
  const float s = d.s;
  const float bias = d.bias;
  // 7. First saturator.
  const float z = clampf(gain_a * s + bias, -30.0f, 30.0f);
  const float out1 = adaa_tanh(z, x1, l1) - emath::tanh(bias);
  const float h1 = flush((out1 - dc_in1) + dc_pole * dc_out1);
  dc_in1 = out1;
  dc_out1 = h1;
  o = flush(o + (h1 - o) * o_coeff);

  // 8. Second saturator.
  const float z2 = clampf(gain_b * o - 0.1f * n, -30.0f, 30.0f);
  const float out2 = adaa_tanh(z2, x2, l2) - offset_t;
  const float h2 = flush((out2 - dc_in2) + dc_pole * dc_out2);
  dc_in2 = out2;
  dc_out2 = h2;
  return h2;
}

float DriveStage::back(float y, float n, float h2, const Drive& d) {
  // 9. Tone low-pass of the second saturator's output and the sub-octave.
  const float e1 = d.e1;
  const float e2 = d.e2;
  const float sub_value = d.sub_value;
  const float sub = sub_amount * clampf(sub_value / maxf(e1, 0.0001f), -1.0f, 1.0f);
  t = flush(t + (h2 + sub - t) * t_coeff);

  // 10. Blend in, louder signals brighter through the e2 follower.
  return y + minf(5.0f * n, 1.0f) * ((1.0f - 0.1f * n) * 0.5f * (e2 + std::sqrt(e2)) * t - y);
}

float DriveStage::process(float y, float xd, float n, FilterKind kind, float cutoff, float sr,
                          uint32_t& seed, bool repeat) {
  const Drive d = front(y, xd, n, kind, cutoff, sr, seed, repeat);
  return back(y, n, saturate(d, n), d);
}

}  // namespace dobrix
