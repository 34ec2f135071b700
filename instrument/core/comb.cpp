#include "instrument/core/comb.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "instrument/core/dsp_util.h"
#include "instrument/core/engine_math.h"
#include "instrument/core/lanes4.h"

namespace dobrix {

namespace {

// Feedback for a resonance setting: up to 80 it rises to 0.9; above, it approaches a per-period
// gain chosen so that the ringing lasts a pitch-dependent decay time.
float feedback_gain(float res, float f0) {
  const float rho = clampf(res, 0.0f, 127.0f);
  if (rho <= 80.0f) return 0.25f + 0.65f * std::sqrt(rho / 80.0f);
  const float t = (rho - 80.0f) / 47.0f;
  const float fc = clampf(f0, 20.0f, 20000.0f);
  const float decay =
      fc > 800.0f
          ? maxf(3.0f * emath::pow(0.116666667f, emath::log2(fc / 800.0f) / 1.90689063f), 0.22f)
          : 8.0f * emath::pow(0.375f, clampf(0.5f * emath::log2(fc / 200.0f), 0.0f, 1.0f));
  const float gp = clampf(emath::pow(10.0f, -3.0f / (decay * fc)), 0.992f, 0.997f);
  return 0.9f + (gp - 0.9f) * std::sqrt(t);
}

}  // namespace

std::size_t comb_length(float sr) {
  if (!std::isfinite(sr)) return 2408;
  float len = std::ceil(maxf(sr, 1.0f) / 20.0f) + 8.0f;
  return std::size_t(sat_cast<uint32_t>(clampf(len, 64.0f, 32768.0f)));
}

void Comb::resize(float sr) {
  const std::size_t len = comb_length(sr);
  if (buf.size() == len && !(std::fabs(rate - sr) > 1.0f)) return;
  buf.assign(len, 0.0f);
  written = false;
  pos = 0;
  lp = dc_in = dc_out = 0.0f;
  delay = 0.0f;
  delay_set = false;
  rate = sr;
}

void Comb::clear() {
  if (written) std::fill(buf.begin(), buf.end(), 0.0f);
  written = false;
  pos = 0;
  delay = 0.0f;
  lp = dc_in = dc_out = 0.0f;
  delay_set = false;
}

// Inline: `process` and `ready_tunes` take them every sample, for less than the calls cost.
[[gnu::always_inline]] inline float Comb::next_delay(float freq, float sr) const {
  const float target = sr / clampf(freq, range_min, range_max);
  return delay_set ? delay + clampf(target - delay, -1.0f, 1.0f) : target;
}

[[gnu::always_inline]] inline float Comb::fundamental(float delay, float sr, bool negative) {
  const float f0 = sr / maxf(delay, 1.0f);
  return negative ? f0 * 0.5f : f0;
}

Comb::LoopTune Comb::loop_tune(bool negative, float f0, float sr) {
  const float w = kTwoPi * f0 / sr;
  // One reduction for both: the same bits as emath::sin and emath::cos apart.
  float sw, cw;
  emath::sincos(w, sw, cw);

  // Loop low-pass: its gain and phase delay at the fundamental are compensated below.
  const float fl = minf(0.42f * sr, maxf(4.0f * f0, 9000.0f));
  // Below 2250 Hz the loop's cutoff rests at 9 kHz: its pole is kept for the exact cutoff and rate.
  if (!(fl == loop_fl && sr == loop_sr)) {
    loop_fl = fl;
    loop_sr = sr;
    loop_a = emath::exp(-kTwoPi * fl / sr);
  }
  const float a = loop_a;
  const float lp_re = 1.0f - a * cw;
  const float lp_im = a * sw;
  const float m_lp = (1.0f - a) / maxf(std::sqrt(lp_re * lp_re + lp_im * lp_im), 1e-8f);
  const float tau_lp = w > 1e-6f ? emath::atan2(lp_im, lp_re) / w : a / maxf(1.0f - a, 1e-6f);

  float b = 0.0f;
  float m_dc = 1.0f;
  float tau_dc = 0.0f;
  if (!negative) {
    b = emath::exp(-kTwoPi * maxf(0.04f * f0, 0.5f) / sr);
    const float num_re = 1.0f - cw;
    const float den_re = 1.0f - b * cw;
    const float den_im = b * sw;
    m_dc = std::sqrt((num_re * num_re + sw * sw) / maxf(den_re * den_re + den_im * den_im, 1e-12f));
    tau_dc =
        w > 1e-6f ? -0.5f * (emath::atan2(sw, num_re) - emath::atan2(den_im, den_re)) / w : 0.0f;
  }

  return {a, b, m_lp, m_dc, tau_lp, tau_dc};
}

void Comb::ready_tunes(Comb* const* combs, unsigned lanes, bool negative, const float* freq,
                       float sr) {
  constexpr std::size_t kLanes = 4;
  // The lane form's minimum takes the rate's bound as its second operand, which is only fminf's
  // for a rate that is a number.
  if (!(sr > 0.0f) || !std::isfinite(sr)) return;
  const uint32_t sr_bits = std::bit_cast<uint32_t>(sr);
  // The fundamental each comb's next step tunes to, as `process` works it out.
  alignas(16) float f0[kLanes] = {};
  unsigned missed = 0;
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(lanes & (1u << j))) continue;
    const Comb& c = *combs[j];
    if (!(sr == c.rate && !c.buf.empty() && c.range_len == c.buf.size() && c.range_sr == sr_bits))
      continue;
    const float f = fundamental(c.next_delay(freq[j], sr), sr, negative);
    if (c.tune_holds(f, sr_bits, negative)) continue;
    f0[j] = f;
    missed |= 1u << j;
  }
  if (!(missed & (missed - 1))) return;
  // loop_tune(), lane by lane; the lanes outside `missed` compute on a fundamental of 0.
  const __m128 f = _mm_load_ps(f0);
  const __m128 srv = _mm_set1_ps(sr);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 w = _mm_div_ps(_mm_mul_ps(_mm_set1_ps(kTwoPi), f), srv);
  __m128 sw, cw;
  emath::sincos(w, sw, cw);
  // maxf and minf against a number give MAXPS's and MINPS's second operand for a NaN.
  alignas(16) float fl[kLanes], a[kLanes] = {};
  _mm_store_ps(fl, _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_set1_ps(4.0f), f), _mm_set1_ps(9000.0f)),
                              _mm_set1_ps(0.42f * sr)));
  unsigned moved = 0;
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(missed & (1u << j))) continue;
    Comb& c = *combs[j];
    if (!(fl[j] == c.loop_fl && sr == c.loop_sr)) moved |= 1u << j;
    a[j] = c.loop_a;
  }
  if (moved) {
    alignas(16) float e[kLanes];
    _mm_store_ps(e, _mm_div_ps(_mm_mul_ps(_mm_set1_ps(-kTwoPi), _mm_load_ps(fl)), srv));
    map_moved_lanes(moved, e, [](auto v) { return emath::exp(v); });
    for (std::size_t j = 0; j < kLanes; ++j) {
      if (!(moved & (1u << j))) continue;
      Comb& c = *combs[j];
      c.loop_fl = fl[j];
      c.loop_sr = sr;
      c.loop_a = e[j];
      a[j] = e[j];
    }
  }
  const __m128 av = _mm_load_ps(a);
  const __m128 lp_re = _mm_sub_ps(one, _mm_mul_ps(av, cw));
  const __m128 lp_im = _mm_mul_ps(av, sw);
  const __m128 m_lp = _mm_div_ps(
      _mm_sub_ps(one, av),
      _mm_max_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(lp_re, lp_re), _mm_mul_ps(lp_im, lp_im))),
                 _mm_set1_ps(1e-8f)));
  const __m128 turning = _mm_cmpgt_ps(w, _mm_set1_ps(1e-6f));
  const __m128 tau_lp = lanes_detail::blend(
      turning, _mm_div_ps(emath::atan2(lp_im, lp_re), w),
      _mm_div_ps(av, _mm_max_ps(_mm_sub_ps(one, av), _mm_set1_ps(1e-6f))));
  __m128 b = _mm_setzero_ps();
  __m128 m_dc = one;
  __m128 tau_dc = _mm_setzero_ps();
  if (!negative) {
    b = emath::exp(_mm_div_ps(
        _mm_mul_ps(_mm_set1_ps(-kTwoPi),
                   _mm_max_ps(_mm_mul_ps(_mm_set1_ps(0.04f), f), _mm_set1_ps(0.5f))),
        srv));
    const __m128 num_re = _mm_sub_ps(one, cw);
    const __m128 den_re = _mm_sub_ps(one, _mm_mul_ps(b, cw));
    const __m128 den_im = _mm_mul_ps(b, sw);
    m_dc = _mm_sqrt_ps(
        _mm_div_ps(_mm_add_ps(_mm_mul_ps(num_re, num_re), _mm_mul_ps(sw, sw)),
                   _mm_max_ps(_mm_add_ps(_mm_mul_ps(den_re, den_re), _mm_mul_ps(den_im, den_im)),
                              _mm_set1_ps(1e-12f))));
    const __m128 phase = _mm_sub_ps(emath::atan2(sw, num_re), emath::atan2(den_im, den_re));
    tau_dc = _mm_and_ps(turning, _mm_div_ps(_mm_mul_ps(_mm_set1_ps(-0.5f), phase), w));
  }
  alignas(16) float out[6][kLanes];
  _mm_store_ps(out[0], b);
  _mm_store_ps(out[1], m_lp);
  _mm_store_ps(out[2], m_dc);
  _mm_store_ps(out[3], tau_lp);
  _mm_store_ps(out[4], tau_dc);
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(missed & (1u << j))) continue;
    Comb& c = *combs[j];
    c.tune_set = true;
    c.tune_f0 = std::bit_cast<uint32_t>(f0[j]);
    c.tune_sr = sr_bits;
    c.tune_negative = negative;
    c.tune = {a[j], out[0][j], out[1][j], out[2][j], out[3][j], out[4][j]};
  }
}

float Comb::process(bool negative, float x, float freq, float res, float sr) {
  prepare(sr);
  const std::size_t len = buf.size();
  const float flen = float(len);

  // Tuning; the delay glides at most one sample per sample, so retuning never clicks.
  if (!(range_len == len && std::bit_cast<uint32_t>(sr) == range_sr)) {
    range_len = len;
    range_sr = std::bit_cast<uint32_t>(sr);
    range_min = maxf(sr / (flen - 4.0f), 20.0f);
    range_max = maxf(0.45f * sr, range_min + 1.0f);
  }
  delay = next_delay(freq, sr);
  delay_set = true;

  const float f0 = fundamental(delay, sr, negative);
  // The loop's response at the fundamental hangs on f0, the rate and the sign alone: a steady
  // pitch keeps it.
  if (!tune_holds(f0, std::bit_cast<uint32_t>(sr), negative)) {
    tune_set = true;
    tune_f0 = std::bit_cast<uint32_t>(f0);
    tune_sr = std::bit_cast<uint32_t>(sr);
    tune_negative = negative;
    tune = loop_tune(negative, f0, sr);
  }
  const float a = tune.a;
  const float b = tune.b;
  const float m_lp = tune.m_lp;
  const float m_dc = tune.m_dc;
  const float tau_lp = tune.tau_lp;
  const float tau_dc = tune.tau_dc;

  // 4-point Lagrange read between the samples written i and i + 1 samples ago.
  const float t = clampf(delay - tau_lp - tau_dc, 2.0f, flen - 4.0f);
  const float fi = std::floor(t);
  const float f = t - fi;
  const std::size_t i = std::size_t(sat_cast<uint32_t>(fi));
  // The position stays below the length (a new length starts it at 0), and the reads reach at
  // most the length back: a subtraction stands for the division where it can.
  const std::size_t p = pos < len ? std::size_t(pos) : std::size_t(pos % len);
  auto ago = [&](std::size_t n) {
    const std::size_t j = p + len - n;
    return buf[j < len ? j : j < 2 * len ? j - len : j % len];
  };
  const float ym1 = ago(i - 1);
  const float y0 = ago(i);
  const float y1 = ago(i + 1);
  const float y2 = ago(i + 2);
  const float fp1 = f + 1.0f;
  const float fm1 = f - 1.0f;
  const float fm2 = f - 2.0f;
  const float read = -f * fm1 * fm2 / 6.0f * ym1 + fp1 * fm1 * fm2 / 2.0f * y0 -
                     fp1 * f * fm2 / 2.0f * y1 + fp1 * f * fm1 / 6.0f * y2;

  lp = flush(a * lp + (1.0f - a) * read);
  float v = lp;
  if (!negative) {
    const float h = flush((v - dc_in) + b * dc_out);
    dc_in = v;
    dc_out = h;
    v = h;
  }

  // A resonance up to 80 alone sets the gain: it is kept for the resonance's bits.
  float gain;
  if (std::bit_cast<uint32_t>(res) == low_gain_res) {
    gain = low_gain;
  } else {
    gain = feedback_gain(res, f0);
    if (clampf(res, 0.0f, 127.0f) <= 80.0f) {
      low_gain_res = std::bit_cast<uint32_t>(res);
      low_gain = gain;
    }
  }
  float fb = clampf(gain / maxf(m_lp * m_dc, 0.0001f), 0.0f, 1.5f);
  if (negative) fb = -fb;
  float y = x + fb * v;
  // Soft limit above 2: the output never exceeds 4.
  const float ay = std::fabs(y);
  if (ay > 2.0f) y = std::copysign(2.0f + 2.0f * sat((ay - 2.0f) / 2.0f), y);

  buf[p] = flush(y);
  written = true;
  pos = p + 1 == len ? 0 : p + 1;
  return y;
}

}  // namespace dobrix
