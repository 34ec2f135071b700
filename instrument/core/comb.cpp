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

// Inline: `process` takes them every sample, for less than the calls cost.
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

namespace {

// A loop response of four combs, lane by comb.
struct TuneLanes {
  __m128 a, b, m_lp, m_dc, tau_lp, tau_dc;
};

// The loop responses the combs c[j] keep, lane by comb.
TuneLanes kept_tunes(Comb* const* c) {
  static_assert(sizeof(Comb::LoopTune) == 6 * sizeof(float) &&
                offsetof(Comb::LoopTune, b) == sizeof(float) &&
                offsetof(Comb::LoopTune, m_lp) == 2 * sizeof(float) &&
                offsetof(Comb::LoopTune, m_dc) == 3 * sizeof(float) &&
                offsetof(Comb::LoopTune, tau_lp) == 4 * sizeof(float) &&
                offsetof(Comb::LoopTune, tau_dc) == 5 * sizeof(float));
  __m128 v[4];
  for (std::size_t j = 0; j < 4; ++j) v[j] = _mm_loadu_ps(&c[j]->tune.a);
  _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
  const auto taus = [&](std::size_t j) {
    return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&c[j]->tune.tau_lp));
  };
  const __m128 t01 = _mm_unpacklo_ps(taus(0), taus(1));  // tau_lp 0, 1, tau_dc 0, 1
  const __m128 t23 = _mm_unpacklo_ps(taus(2), taus(3));
  return {v[0], v[1], v[2], v[3], _mm_movelh_ps(t01, t23), _mm_movehl_ps(t23, t01)};
}

// The loop's cutoff of four fundamentals (`loop_tune`'s): maxf and minf against a number give
// MAXPS's and MINPS's second operand for a NaN (the rate's bound is a number: no comb is
// `ready_for` a rate that is NaN).
__m128 loop_cutoff4(__m128 f, float sr) {
  return _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_set1_ps(4.0f), f), _mm_set1_ps(9000.0f)),
                    _mm_set1_ps(0.42f * sr));
}

// `loop_tune` of four fundamentals `f` whose loop poles are `av`, lane by lane.
TuneLanes response4(bool negative, __m128 f, __m128 av, float sr) {
  const __m128 srv = _mm_set1_ps(sr);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 w = _mm_div_ps(_mm_mul_ps(_mm_set1_ps(kTwoPi), f), srv);
  __m128 sw, cw;
  emath::sincos(w, sw, cw);
  TuneLanes t;
  t.a = av;
  const __m128 lp_re = _mm_sub_ps(one, _mm_mul_ps(av, cw));
  const __m128 lp_im = _mm_mul_ps(av, sw);
  t.m_lp = _mm_div_ps(
      _mm_sub_ps(one, av),
      _mm_max_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(lp_re, lp_re), _mm_mul_ps(lp_im, lp_im))),
                 _mm_set1_ps(1e-8f)));
  const __m128 turning = _mm_cmpgt_ps(w, _mm_set1_ps(1e-6f));
  const __m128 tau_held = _mm_div_ps(av, _mm_max_ps(_mm_sub_ps(one, av), _mm_set1_ps(1e-6f)));
  t.b = _mm_setzero_ps();
  t.m_dc = one;
  t.tau_dc = _mm_setzero_ps();
  if (negative) {
    t.tau_lp = lanes_detail::blend(turning, _mm_div_ps(emath::atan2(lp_im, lp_re), w), tau_held);
  } else {
    t.b = emath::exp(
        _mm_div_ps(_mm_mul_ps(_mm_set1_ps(-kTwoPi),
                              _mm_max_ps(_mm_mul_ps(_mm_set1_ps(0.04f), f), _mm_set1_ps(0.5f))),
                   srv));
    const __m128 num_re = _mm_sub_ps(one, cw);
    const __m128 den_re = _mm_sub_ps(one, _mm_mul_ps(t.b, cw));
    const __m128 den_im = _mm_mul_ps(t.b, sw);
    t.m_dc = _mm_sqrt_ps(
        _mm_div_ps(_mm_add_ps(_mm_mul_ps(num_re, num_re), _mm_mul_ps(sw, sw)),
                   _mm_max_ps(_mm_add_ps(_mm_mul_ps(den_re, den_re), _mm_mul_ps(den_im, den_im)),
                              _mm_set1_ps(1e-12f))));
    // The three arc tangents at once: each alone would wait on its own long chain.
    __m128 lp_turn, num_turn, den_turn;
    emath::atan2(lp_im, lp_re, sw, num_re, den_im, den_re, lp_turn, num_turn, den_turn);
    t.tau_lp = lanes_detail::blend(turning, _mm_div_ps(lp_turn, w), tau_held);
    const __m128 phase = _mm_sub_ps(num_turn, den_turn);
    t.tau_dc = _mm_and_ps(turning, _mm_div_ps(_mm_mul_ps(_mm_set1_ps(-0.5f), phase), w));
  }
  return t;
}

// `loop_tune` of the combs c[j] of the lanes j of `missed` (distinct) at their fundamentals `f`:
// the loop responses worked out four lanes at a time (the other lanes' values mean nothing),
// kept in each comb with the fundamental they are of.
TuneLanes tune_lanes(Comb* const* c, unsigned missed, bool negative, __m128 f, float sr) {
  constexpr std::size_t kLanes = 4;
  const __m128 srv = _mm_set1_ps(sr);
  const __m128 flv = loop_cutoff4(f, sr);
  alignas(16) float fl[kLanes];
  _mm_store_ps(fl, flv);
  // The cutoffs and rates the poles are kept for, compared four at once (a NaN never equals).
  const __m128 kept_fl = _mm_setr_ps(c[0]->loop_fl, c[1]->loop_fl, c[2]->loop_fl, c[3]->loop_fl);
  const __m128 kept_sr = _mm_setr_ps(c[0]->loop_sr, c[1]->loop_sr, c[2]->loop_sr, c[3]->loop_sr);
  const unsigned moved =
      missed & ~unsigned(_mm_movemask_ps(
                   _mm_and_ps(_mm_cmpeq_ps(flv, kept_fl), _mm_cmpeq_ps(srv, kept_sr))));
  if (moved) {
    alignas(16) float e[kLanes];
    _mm_store_ps(e, _mm_div_ps(_mm_mul_ps(_mm_set1_ps(-kTwoPi), _mm_load_ps(fl)), srv));
    map_moved_lanes(moved, e, [](auto v) { return emath::exp(v); });
    for (std::size_t j = 0; j < kLanes; ++j) {
      if (!(moved & (1u << j))) continue;
      Comb& cj = *c[j];
      cj.loop_fl = fl[j];
      cj.loop_sr = sr;
      cj.loop_a = e[j];
    }
  }
  // The poles, built in registers (a wide read of narrow stores would wait for them); the lanes
  // outside `missed` read a comb's pole too, and their values mean nothing.
  const __m128 av = _mm_setr_ps(c[0]->loop_a, c[1]->loop_a, c[2]->loop_a, c[3]->loop_a);
  const TuneLanes t = response4(negative, f, av, sr);
  // Each comb's response back as `kept_tunes` reads it: a, b, m_lp and m_dc in one store, the two
  // phase delays in another.
  alignas(16) float f0[kLanes];
  _mm_store_ps(f0, f);
  __m128 v[4] = {t.a, t.b, t.m_lp, t.m_dc};
  _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
  const __m128 t01 = _mm_unpacklo_ps(t.tau_lp, t.tau_dc);  // tau_lp 0, tau_dc 0, tau_lp 1, ...
  const __m128 t23 = _mm_unpackhi_ps(t.tau_lp, t.tau_dc);
  const __m128 taus[kLanes] = {t01, _mm_movehl_ps(t01, t01), t23, _mm_movehl_ps(t23, t23)};
  const uint32_t sr_bits = std::bit_cast<uint32_t>(sr);
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(missed & (1u << j))) continue;
    Comb& cj = *c[j];
    cj.tune_set = true;
    cj.tune_f0 = std::bit_cast<uint32_t>(f0[j]);
    cj.tune_sr = sr_bits;
    cj.tune_negative = negative;
    _mm_storeu_ps(&cj.tune.a, v[j]);
    _mm_storel_pi(reinterpret_cast<__m64*>(&cj.tune.tau_lp), taus[j]);
  }
  return t;
}

// The row of `Comb::Ahead` of the delays `delay` with their fundamentals `f0` and loop
// responses `t`, for lines whose length less 4 is `top`.
Comb::Ahead row_of(__m128 delay, __m128 f0, const TuneLanes& t, __m128 top) {
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 two = _mm_set1_ps(2.0f);
  const __m128 six = _mm_set1_ps(6.0f);
  Comb::Ahead r;
  r.key = _mm_castps_si128(delay);
  r.f0 = f0;
  // The read position: a number of whole samples ago (the truncation is the floor of a clamped
  // position, which is at least 2; a NaN gives the index 0, as sat_cast does, and a NaN fraction).
  const __m128 at = clamp4(_mm_sub_ps(_mm_sub_ps(delay, t.tau_lp), t.tau_dc), two, top);
  const __m128i whole = _mm_cvttps_epi32(at);
  const __m128 f = _mm_sub_ps(at, _mm_cvtepi32_ps(whole));
  r.ago = _mm_and_si128(whole, _mm_castps_si128(_mm_cmpord_ps(at, at)));
  // The 4-point Lagrange weights.
  const __m128 fp1 = _mm_add_ps(f, one);
  const __m128 fm1 = _mm_sub_ps(f, one);
  const __m128 fm2 = _mm_sub_ps(f, two);
  const __m128 fp1f = _mm_mul_ps(fp1, f);
  r.w[0] = _mm_div_ps(_mm_mul_ps(_mm_mul_ps(_mm_xor_ps(f, _mm_set1_ps(-0.0f)), fm1), fm2), six);
  r.w[1] = _mm_div_ps(_mm_mul_ps(_mm_mul_ps(fp1, fm1), fm2), two);
  r.w[2] = _mm_div_ps(_mm_mul_ps(fp1f, fm2), two);
  r.w[3] = _mm_div_ps(_mm_mul_ps(fp1f, fm1), six);
  r.a = t.a;
  r.b = t.b;
  r.m = _mm_max_ps(_mm_mul_ps(t.m_lp, t.m_dc), _mm_set1_ps(0.0001f));
  return r;
}

}  // namespace

void Comb::hold(Comb* const* combs, unsigned lanes, Held& h) {
  Comb* const first = combs[std::countr_zero(lanes)];
  for (std::size_t j = 0; j < 4; ++j) h.c[j] = (lanes & (1u << j)) ? combs[j] : first;
  h.lanes = lanes;
  const auto& c = h.c;
  h.range_min = _mm_setr_ps(c[0]->range_min, c[1]->range_min, c[2]->range_min, c[3]->range_min);
  h.range_max = _mm_setr_ps(c[0]->range_max, c[1]->range_max, c[2]->range_max, c[3]->range_max);
  for (std::size_t j = 0; j < 4; ++j) {
    h.line[j] = c[j]->buf.data();
    h.len[j] = c[j]->buf.size();
  }
  const __m128 flen =
      _mm_setr_ps(float(h.len[0]), float(h.len[1]), float(h.len[2]), float(h.len[3]));
  h.top = _mm_sub_ps(flen, _mm_set1_ps(4.0f));
}

void Comb::ahead_rows(Comb* const* combs, unsigned lanes, bool negative, const __m128* freq,
                      std::size_t n, float sr, Ahead* rows) {
  Comb* c[4];
  Comb* const first = combs[std::countr_zero(lanes)];
  for (std::size_t j = 0; j < 4; ++j) c[j] = (lanes & (1u << j)) ? combs[j] : first;
  const __m128 srv = _mm_set1_ps(sr);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 range_min =
      _mm_setr_ps(c[0]->range_min, c[1]->range_min, c[2]->range_min, c[3]->range_min);
  const __m128 range_max =
      _mm_setr_ps(c[0]->range_max, c[1]->range_max, c[2]->range_max, c[3]->range_max);
  __m128 delay = _mm_setr_ps(c[0]->delay, c[1]->delay, c[2]->delay, c[3]->delay);
  __m128 set = _mm_castsi128_ps(_mm_cmpgt_epi32(
      _mm_setr_epi32(c[0]->delay_set, c[1]->delay_set, c[2]->delay_set, c[3]->delay_set),
      _mm_setzero_si128()));
  // A comb ready for the rate has the length of the rate (`hold`'s top).
  const __m128 top = _mm_sub_ps(_mm_set1_ps(float(comb_length(sr))), _mm_set1_ps(4.0f));
  // The poles of the last cutoffs (those at 9 kHz rest there below 2250 Hz).
  __m128 fl_kept = _mm_set1_ps(std::numeric_limits<float>::quiet_NaN());
  __m128 av = _mm_setzero_ps();
  for (std::size_t i = 0; i < n; ++i) {
    // next_delay(): the glide of the steps.
    const __m128 target = _mm_div_ps(srv, clamp4(freq[i], range_min, range_max));
    delay = lanes_detail::blend(
        set, _mm_add_ps(delay, clamp4(_mm_sub_ps(target, delay), _mm_set1_ps(-1.0f), one)),
        target);
    set = _mm_castsi128_ps(_mm_set1_epi32(-1));
    // A delay at rest keeps its row.
    if (i > 0 && _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(delay),
                                                                  rows[i - 1].key))) == 0xF) {
      rows[i] = rows[i - 1];
      continue;
    }
    __m128 f0 = _mm_div_ps(srv, _mm_max_ps(delay, one));
    if (negative) f0 = _mm_mul_ps(f0, _mm_set1_ps(0.5f));
    const __m128 fl = loop_cutoff4(f0, sr);
    if (_mm_movemask_ps(_mm_cmpeq_ps(fl, fl_kept)) != 0xF) {
      fl_kept = fl;
      av = emath::exp(_mm_div_ps(_mm_mul_ps(_mm_set1_ps(-kTwoPi), fl), srv));
    }
    rows[i] = row_of(delay, f0, response4(negative, f0, av, sr), top);
  }
}

__m128 Comb::process_lanes(Comb* const* combs, unsigned lanes, bool negative, __m128 x,
                           const float* freq, const float* res, float sr, const Held* held,
                           const Ahead* ahead) {
  using lanes_detail::blend;
  using lanes_detail::lane_mask;
  constexpr std::size_t kLanes = 4;
  static_assert(offsetof(Comb, lp) == offsetof(Comb, delay) + sizeof(float) &&
                offsetof(Comb, dc_in) == offsetof(Comb, delay) + 2 * sizeof(float) &&
                offsetof(Comb, dc_out) == offsetof(Comb, delay) + 3 * sizeof(float));
  const Consts4 k4;
  const __m128 srv = _mm_set1_ps(sr);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 two = _mm_set1_ps(2.0f);
  // Lanes outside `lanes` compute on a comb of `held` or on the first comb of `lanes`, and store
  // nothing.
  Held taken;
  if (!held) {
    hold(combs, lanes, taken);
    held = &taken;
  }
  Comb* const* const c = held->c.data();
  // The delays and loop states, lane by comb.
  __m128 st[4];
  for (std::size_t j = 0; j < kLanes; ++j) st[j] = _mm_loadu_ps(&c[j]->delay);
  _MM_TRANSPOSE4_PS(st[0], st[1], st[2], st[3]);
  __m128 lp = st[1];
  __m128 dc_in = st[2];
  __m128 dc_out = st[3];
  const __m128 range_min = held->range_min;
  const __m128 range_max = held->range_max;
  const __m128 set = _mm_castsi128_ps(_mm_cmpgt_epi32(
      _mm_setr_epi32(c[0]->delay_set, c[1]->delay_set, c[2]->delay_set, c[3]->delay_set),
      _mm_setzero_si128()));
  // next_delay() and fundamental().
  const __m128 target = _mm_div_ps(srv, clamp4(_mm_loadu_ps(freq), range_min, range_max));
  const __m128 delay = blend(
      set, _mm_add_ps(st[0], clamp4(_mm_sub_ps(target, st[0]), _mm_set1_ps(-1.0f), one)), target);
  // The row of these delays: worked out ahead where every lane's delay is its key.
  const unsigned keyed =
      ahead ? unsigned(_mm_movemask_ps(_mm_castsi128_ps(
                  _mm_cmpeq_epi32(_mm_castps_si128(delay), ahead->key))))
            : 0u;
  const auto in_place = [&] {
    __m128 f0 = _mm_div_ps(srv, _mm_max_ps(delay, one));
    if (negative) f0 = _mm_mul_ps(f0, _mm_set1_ps(0.5f));
    alignas(16) float f0s[kLanes];
    _mm_store_ps(f0s, f0);
    const uint32_t sr_bits = std::bit_cast<uint32_t>(sr);
    unsigned missed = 0;
    for (std::size_t j = 0; j < kLanes; ++j)
      if ((lanes & (1u << j)) && !c[j]->tune_holds(f0s[j], sr_bits, negative)) missed |= 1u << j;
    // The loop responses: those that moved, and those kept.
    TuneLanes tune;
    if (missed & (missed - 1)) {
      tune = tune_lanes(c, missed, negative, f0, sr);
      // A gliding pitch moves every comb's: then none is kept.
      if (missed != lanes) {
        const TuneLanes kept = kept_tunes(c);
        const __m128 m = lane_mask(int(missed));
        tune = {blend(m, tune.a, kept.a),           blend(m, tune.b, kept.b),
                blend(m, tune.m_lp, kept.m_lp),     blend(m, tune.m_dc, kept.m_dc),
                blend(m, tune.tau_lp, kept.tau_lp), blend(m, tune.tau_dc, kept.tau_dc)};
      }
    } else {
      tune = kept_tunes(c);
      if (missed) {
        // One alone: its scalar calls cost less than the lanes'.
        const int j = std::countr_zero(missed);
        Comb& cj = *c[j];
        cj.tune_set = true;
        cj.tune_f0 = std::bit_cast<uint32_t>(f0s[j]);
        cj.tune_sr = sr_bits;
        cj.tune_negative = negative;
        cj.tune = cj.loop_tune(negative, f0s[j], sr);
        const __m128 m = lane_mask(1 << j);
        const LoopTune& t = cj.tune;
        tune = {blend(m, _mm_set1_ps(t.a), tune.a),
                blend(m, _mm_set1_ps(t.b), tune.b),
                blend(m, _mm_set1_ps(t.m_lp), tune.m_lp),
                blend(m, _mm_set1_ps(t.m_dc), tune.m_dc),
                blend(m, _mm_set1_ps(t.tau_lp), tune.tau_lp),
                blend(m, _mm_set1_ps(t.tau_dc), tune.tau_dc)};
      }
    }
    return row_of(delay, f0, tune, held->top);
  };
  const Ahead row = (keyed & lanes) == lanes ? *ahead : in_place();
  alignas(16) int32_t ago_at[kLanes];
  _mm_store_si128(reinterpret_cast<__m128i*>(ago_at), row.ago);
  // The four samples around it, lane by comb, and each comb's write position.
  std::size_t at[kLanes];
  __m128 r[4];
  for (std::size_t j = 0; j < kLanes; ++j) {
    const uint64_t pos = c[j]->pos;
    const float* const line = held->line[j];
    const std::size_t len = held->len[j];
    const std::size_t p = pos < len ? std::size_t(pos) : std::size_t(pos % len);
    at[j] = p;
    const auto ago = [&](std::size_t n) {
      const std::size_t k = p + len - n;
      return line[k < len ? k : k < 2 * len ? k - len : k % len];
    };
    const std::size_t i = uint32_t(ago_at[j]);
    // The four lie side by side, the newest last, unless they wrap around the end: one load.
    if (i + 2 <= p + len) {
      const std::size_t base = p + len - (i + 2);
      const std::size_t from = base < len ? base : base - len;
      if (from + 3 < len) {
        const __m128 v = _mm_loadu_ps(line + from);
        r[j] = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
        continue;
      }
    }
    r[j] = _mm_setr_ps(ago(i - 1), ago(i), ago(i + 1), ago(i + 2));
  }
  _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
  // The 4-point Lagrange read.
  const __m128 read = _mm_add_ps(
      _mm_sub_ps(_mm_add_ps(_mm_mul_ps(row.w[0], r[0]), _mm_mul_ps(row.w[1], r[1])),
                 _mm_mul_ps(row.w[2], r[2])),
      _mm_mul_ps(row.w[3], r[3]));

  lp = flush4(_mm_add_ps(_mm_mul_ps(row.a, lp), _mm_mul_ps(_mm_sub_ps(one, row.a), read)), k4);
  __m128 v = lp;
  if (!negative) {
    const __m128 h = flush4(_mm_add_ps(_mm_sub_ps(v, dc_in), _mm_mul_ps(row.b, dc_out)), k4);
    dc_in = v;
    dc_out = h;
    v = h;
  }

  // The feedback gain: kept for a resonance's bits up to 80, which alone sets it.
  const __m128 resv = _mm_loadu_ps(res);
  const __m128 kept = _mm_castsi128_ps(
      _mm_cmpeq_epi32(_mm_castps_si128(resv),
                      _mm_setr_epi32(int32_t(c[0]->low_gain_res), int32_t(c[1]->low_gain_res),
                                     int32_t(c[2]->low_gain_res), int32_t(c[3]->low_gain_res))));
  const __m128 rho = clamp4(resv, _mm_setzero_ps(), _mm_set1_ps(127.0f));
  const __m128 low = _mm_cmple_ps(rho, _mm_set1_ps(80.0f));
  const __m128 low_gain =
      _mm_add_ps(_mm_set1_ps(0.25f),
                 _mm_mul_ps(_mm_set1_ps(0.65f), _mm_sqrt_ps(_mm_div_ps(rho, _mm_set1_ps(80.0f)))));
  __m128 gain = blend(
      kept, _mm_setr_ps(c[0]->low_gain, c[1]->low_gain, c[2]->low_gain, c[3]->low_gain), low_gain);
  const int kept_bits = _mm_movemask_ps(kept);
  if (const unsigned fresh = lanes & ~unsigned(kept_bits)) {
    const int low_bits = _mm_movemask_ps(low);
    alignas(16) float f0s[kLanes];
    _mm_store_ps(f0s, row.f0);
    alignas(16) float low_gains[kLanes];
    _mm_store_ps(low_gains, low_gain);
    for (std::size_t j = 0; j < kLanes; ++j) {
      if (!(fresh & (1u << j))) continue;
      Comb& cj = *c[j];
      if (low_bits & (1 << j)) {
        cj.low_gain_res = std::bit_cast<uint32_t>(res[j]);
        cj.low_gain = low_gains[j];
      } else {
        gain = blend(lane_mask(1 << int(j)), _mm_set1_ps(feedback_gain(res[j], f0s[j])), gain);
      }
    }
  }
  __m128 fb = clamp4(_mm_div_ps(gain, row.m), _mm_setzero_ps(), _mm_set1_ps(1.5f));
  if (negative) fb = _mm_xor_ps(fb, k4.sign);
  __m128 y = _mm_add_ps(x, _mm_mul_ps(fb, v));
  // Soft limit above 2.
  const __m128 ay = _mm_andnot_ps(k4.sign, y);
  const __m128 limited =
      _mm_add_ps(two, _mm_mul_ps(two, sat4(_mm_div_ps(_mm_sub_ps(ay, two), two), k4)));
  y = blend(_mm_cmpgt_ps(ay, two),
            _mm_or_ps(_mm_andnot_ps(k4.sign, limited), _mm_and_ps(k4.sign, y)), y);

  alignas(16) float written_y[kLanes];
  _mm_store_ps(written_y, flush4(y, k4));
  st[0] = delay;
  st[1] = lp;
  st[2] = dc_in;
  st[3] = dc_out;
  _MM_TRANSPOSE4_PS(st[0], st[1], st[2], st[3]);
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(lanes & (1u << j))) continue;
    Comb& cj = *c[j];
    _mm_storeu_ps(&cj.delay, st[j]);
    cj.delay_set = true;
    const std::size_t p = at[j];
    held->line[j][p] = written_y[j];
    cj.written = true;
    cj.pos = p + 1 == held->len[j] ? 0 : p + 1;
  }
  return y;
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
