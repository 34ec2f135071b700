#include "instrument/core/filter.h"

#include <bit>
#include <cmath>

#include "instrument/core/dsp_util.h"
#include "instrument/core/engine_math.h"
#include "instrument/core/filter_lanes.h"
#include "instrument/core/lanes4.h"

namespace dobrix {

namespace {

constexpr float kSqrt2 = 1.41421356237309515f;

// tan(pi fc / sr), from the cache while fc and sr are unchanged.
float warped(FilterState::Cache* c, float fc, float sr) {
  if (!c) return emath::tan(kPi * fc / sr);
  if (!(fc == c->tan_fc && sr == c->tan_sr)) {
    c->tan_fc = fc;
    c->tan_sr = sr;
    c->tan_g = emath::tan(kPi * fc / sr);
  }
  return c->tan_g;
}

// Always inlined: a call costs about as much as the step it makes.
[[gnu::always_inline]] inline SvfOut svf_step(Svf& svf, FilterState::Cache* c, std::size_t i,
                                              float x, float cutoff, float q, float sr) {
  return c ? svf.process(x, cutoff, q, sr, c->svf[i]) : svf.process(x, cutoff, q, sr);
}

// The drive gain rises with the drive to the power 0.75 (emath::pow_three_quarters).
float drive_gain_of_power(float p) { return 1.0f + 2.2f * p; }
float drive_gain(float d) { return drive_gain_of_power(emath::pow_three_quarters(d)); }
// How far the drive reaches into the output character stage, 0 below 0.2.
float drive_amount(float d) { return maxf((d - 0.2f) / 0.8f, 0.0f); }
float res_q(float r) { return 22.0f * r * r + 0.5f; }
float res_zeta(float q) { return minf(1.0f / (2.0f * maxf(q, 0.5f)), 1.0f); }

// Brings the drive values of `c` to those of `d`.
[[gnu::always_inline]] inline void update_drive(FilterState::Cache& c, float d) {
  if (!(d == c.d)) {
    c.d = d;
    c.drive_gain = drive_gain(d);
    c.drive_n = drive_amount(d);
  }
}

// Brings the drive and resonance values of `c` to those of `d` and `r`.
[[gnu::always_inline]] inline void update_settings(FilterState::Cache& c, float r, float d) {
  update_drive(c, d);
  if (!(r == c.r)) {
    c.r = r;
    c.q = res_q(r);
    c.zeta = res_zeta(c.q);
  }
}

// The q of the two stages of the 4th-order kinds, whose pair makes one response with overall
// damping zeta: half the arc cosine of zeta, and the q of a stage from its cosine.
float half_arc(float zeta) { return emath::acos(zeta) / 2.0f; }
__m128 half_arc(__m128 zeta) { return _mm_div_ps(emath::acos(zeta), _mm_set1_ps(2.0f)); }
float stage_q(float cosine) { return 1.0f / (2.0f * maxf(cosine, 0.001f)); }
// `stage_q` of the cosines of four lanes (MAXPS gives its second operand for a NaN, as maxf does
// against a number).
__m128 stage_q(__m128 cosine) {
  return _mm_div_ps(_mm_set1_ps(1.0f),
                    _mm_mul_ps(_mm_set1_ps(2.0f), _mm_max_ps(cosine, _mm_set1_ps(0.001f))));
}
// The stages' q of four lanes' dampings `zeta`, as `pair_q` works them out.
void pair_q(__m128 zeta, __m128& q1, __m128& q2) {
  const __m128 beta = half_arc(zeta);
  const __m128 quarter = _mm_set1_ps(kPi / 4.0f);
  q1 = stage_q(emath::cos(_mm_sub_ps(quarter, beta)));
  q2 = stage_q(emath::cos(_mm_add_ps(quarter, beta)));
}
void pair_q(FilterState::Cache* c, float zeta, float& q1, float& q2) {
  if (c && zeta == c->pair_zeta) {
    q1 = c->q1;
    q2 = c->q2;
    return;
  }
  const float beta = half_arc(zeta);
  q1 = stage_q(emath::cos(kPi / 4.0f - beta));
  q2 = stage_q(emath::cos(kPi / 4.0f + beta));
  if (c) {
    c->pair_zeta = zeta;
    c->q1 = q1;
    c->q2 = q2;
  }
}
// `pair_q` of the caches c[j] of `lanes` (distinct), each with its own damping `zeta`: the
// lanes whose damping moved take their arc cosines and cosines four lanes at a time when two or
// more moved. The q values stay in the caches.
void pair_q_lanes(FilterState::Cache* const* c, unsigned lanes) {
  unsigned moved = 0;
  alignas(16) float zeta[4] = {};
  for (std::size_t j = 0; j < 4; ++j) {
    if (!(lanes & (1u << j)) || c[j]->zeta == c[j]->pair_zeta) continue;
    moved |= 1u << j;
    zeta[j] = c[j]->zeta;
  }
  if ((moved & (moved - 1)) == 0) {
    // One lane alone: its scalar calls cost about half the lanes'.
    if (moved) {
      const int j = std::countr_zero(moved);
      float q1, q2;
      pair_q(c[j], zeta[j], q1, q2);
    }
    return;
  }
  __m128 q1v, q2v;
  pair_q(_mm_load_ps(zeta), q1v, q2v);
  alignas(16) float q1[4], q2[4];
  _mm_store_ps(q1, q1v);
  _mm_store_ps(q2, q2v);
  for (std::size_t j = 0; j < 4; ++j) {
    if (!(moved & (1u << j))) continue;
    c[j]->pair_zeta = zeta[j];
    c[j]->q1 = q1[j];
    c[j]->q2 = q2[j];
  }
}

}  // namespace

void FilterState::reset() {
  svf = {};
  ladder = {};
  last = 0.0f;
  ms_seed = Rng{0};
  drive_state.reset();
  if (comb) comb->clear();
}

// Inlined: a call costs about as much as the settings on a hit.
[[gnu::always_inline]] inline FilterState::StepSettings FilterState::step_settings(Cache* c,
                                                                                   float res,
                                                                                   float drive) {
  const float r = clampf(res / 127.0f, 0.0f, 1.0f);
  const float d = clampf(drive / 127.0f, 0.0f, 1.0f);
  if (c) {
    update_settings(*c, r, d);
    return {res, r, c->drive_gain, c->drive_n, c->q, c->zeta};
  }
  const float q = res_q(r);
  return {res, r, drive_gain(d), drive_amount(d), q, res_zeta(q)};
}

// Inlined into `run` and `begin_cached`.
[[gnu::always_inline]] inline bool FilterState::begin(Cache* c, FilterKind k, float x, float cutoff,
                                                      float res, float drive, float sr,
                                                      Pending& p) {
  if (k != kind) {
    // Kinds read their states differently: start the new one from silence.
    reset();
    kind = k;
    cache_.svf_set = false;
  }
  p.k = k;
  p.cutoff = cutoff;
  const StepSettings s = step_settings(c, res, drive);
  const float xd = sat(s.gain * x);
  p.xd = xd;
  p.n = s.n;
  if (oversampled(k)) {
    // 2x oversampling with the input held: these kinds are nonlinear inside their loop. The
    // two steps share the settings, the driven input and (for Lpac) the coefficients; the
    // character stage does not touch the kernel's states, so its calls may follow both steps.
    const float sr2 = 2.0f * sr;
    p.twice = true;
    p.rate = sr2;
    if (k == FilterKind::Lpac) {
      const LadderCoeffs lc = ladder_coeffs(c, cutoff, s.r, sr2);
      p.y1 = lpac(lc, xd);
      p.y2 = lpac(lc, xd);
    } else {
      p.y1 = kernel_step(c, k, xd, cutoff, s, sr2);
      p.y2 = kernel_step(c, k, xd, cutoff, s, sr2);
    }
  } else {
    p.twice = false;
    p.rate = sr;
    p.y1 = kernel_step(c, k, xd, cutoff, s, sr);
  }
  if (s.n > 0.0f) return true;
  p.y1 = finish(p, p.y1, p.y2);
  return false;
}

float FilterState::finish(const Pending& p, float c1, float c2) {
  const float y = p.twice ? 0.5f * (c1 + c2) : c1;
  if (!std::isfinite(y)) {
    reset();
    return 0.0f;
  }
  const float limit = filter_limit(p.k);
  return clampf(y, -limit, limit);
}

// Inlined into its two callers, the plain and the cached step.
[[gnu::always_inline]] inline float FilterState::run(Cache* c, FilterKind k, float x, float cutoff,
                                                     float res, float drive, float sr) {
  Pending p;
  if (!begin(c, k, x, cutoff, res, drive, sr, p)) return p.y1;
  const float c1 = drive_state.process(p.y1, p.xd, p.n, k, cutoff, p.rate, seed);
  const float c2 =
      p.twice ? drive_state.process(p.y2, p.xd, p.n, k, cutoff, p.rate, seed, true) : 0.0f;
  return finish(p, c1, c2);
}

float FilterState::process(FilterKind k, float x, float cutoff, float res, float drive, float sr) {
  return run(nullptr, k, x, cutoff, res, drive, sr);
}

bool FilterState::begin_cached_full(FilterKind k, float x, float cutoff, float res, float drive,
                                    float sr, Pending& p) {
  if (x == 0.0f && resting(k) && calm_settings(cutoff, res, drive, sr)) {
    p.y1 = rest_output(k, x);
    return false;
  }
  return begin(&cache_, k, x, cutoff, res, drive, sr, p);
}

float FilterState::process_cached_full(FilterKind k, float x, float cutoff, float res, float drive,
                                       float sr) {
  if (x == 0.0f && resting(k) && calm_settings(cutoff, res, drive, sr)) return rest_output(k, x);
  return run(&cache_, k, x, cutoff, res, drive, sr);
}

// The state-variable settings for the bits of `res` and `drive` in `c`, but for the stage pair's
// q.
[[gnu::always_inline]] inline void svf_settings_but_pair(FilterState::Cache& c, float res,
                                                         float drive) {
  update_settings(c, clampf(res / 127.0f, 0.0f, 1.0f), clampf(drive / 127.0f, 0.0f, 1.0f));
  c.svf_set = true;
  c.svf_res = std::bit_cast<uint32_t>(res);
  c.svf_drive = std::bit_cast<uint32_t>(drive);
  c.svf_gain = c.drive_gain;
  c.svf_n = c.drive_n;
  c.svf_q = c.q;
}
// Only the 4th-order kinds read the stage pair (`pair_kind`). With the character stage on, the
// step worked out next reads it from the cache: starting its long chain (an arc cosine, then
// cosines) with the settings lets it overlap the work before the step. A change of kind forgets
// these settings.

void FilterState::svf_settings(FilterKind k, float res, float drive) {
  Cache& c = cache_;
  svf_settings_but_pair(c, res, drive);
  if (pair_kind(k)) pair_q(&c, c.zeta, c.svf_q1, c.svf_q2);
}

void FilterState::svf_settings_lanes(FilterState* const* fs, unsigned lanes, FilterKind k,
                                     const float* res, const float* drive) {
  Cache* c[4] = {};
  for (std::size_t j = 0; j < 4; ++j) {
    if (!(lanes & (1u << j))) continue;
    c[j] = &fs[j]->cache_;
    svf_settings_but_pair(*c[j], res[j], drive[j]);
  }
  if (!pair_kind(k)) return;
  pair_q_lanes(c, lanes);
  for (std::size_t j = 0; j < 4; ++j) {
    if (!(lanes & (1u << j))) continue;
    c[j]->svf_q1 = c[j]->q1;
    c[j]->svf_q2 = c[j]->q2;
  }
}

FilterState::DriveLanes FilterState::drive_lanes_of(const std::array<FilterState*, 4>& fs,
                                                    unsigned lanes) {
  const auto at = [&](std::size_t j, float Cache::*field) {
    return (lanes & (1u << j)) ? fs[j]->cache_.*field : 0.0f;
  };
  const auto row = [&](float Cache::*field) {
    return _mm_setr_ps(at(0, field), at(1, field), at(2, field), at(3, field));
  };
  return {row(&Cache::d), row(&Cache::drive_gain), row(&Cache::drive_n)};
}

void FilterState::drive_gains_ahead(const std::array<FilterState*, 4>* fs, const unsigned* lanes,
                                    const std::array<float, 4>* drive, std::size_t sets,
                                    DriveLanes* held) {
  using lanes_detail::blend;
  using lanes_detail::lane_mask;
  constexpr std::size_t kMost = 4;
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  // The sets where some lane's drive moved, in order: set of[i], its drives dv[i] and the lanes
  // moved[i].
  std::size_t of[kMost];
  __m128 dv[kMost];
  unsigned moved[kMost];
  std::size_t m = 0;
  for (std::size_t s = 0; s < sets && s < kMost; ++s) {
    if (!lanes[s]) continue;
    // clampf(drive / 127, 0, 1) of the four lanes.
    const __m128 v =
        clamp4(_mm_div_ps(_mm_loadu_ps(drive[s].data()), _mm_set1_ps(127.0f)), zero, one);
    unsigned now = 0;
    if (held) {
      // Unequal where the cache's test is: a NaN never equals.
      now = lanes[s] & ~unsigned(_mm_movemask_ps(_mm_cmpeq_ps(v, held[s].d)));
    } else {
      alignas(16) float d[4];
      _mm_store_ps(d, v);
      for (std::size_t j = 0; j < 4; ++j) {
        if (!(lanes[s] & (1u << j)) || d[j] == fs[s][j]->cache_.d) continue;
        now |= 1u << j;
      }
    }
    if (!now) continue;
    of[m] = s;
    dv[m] = v;
    moved[m++] = now;
  }
  // One alone: its scalar call costs less than a lane call (without `held`, the step makes it).
  if (m == 0 || (m == 1 && !(moved[0] & (moved[0] - 1)))) {
    if (!m || !held) return;
    const std::size_t s = of[0];
    const int j = std::countr_zero(moved[0]);
    alignas(16) float d[4];
    _mm_store_ps(d, dv[0]);
    Cache& c = fs[s][std::size_t(j)]->cache_;
    update_drive(c, d[j]);
    const __m128 took = lane_mask(1 << j);
    held[s] = {blend(took, _mm_set1_ps(c.d), held[s].d),
               blend(took, _mm_set1_ps(c.drive_gain), held[s].gain),
               blend(took, _mm_set1_ps(c.drive_n), held[s].n)};
    return;
  }
  __m128 x[kMost], p[kMost];
  // +0 in the lanes that did not move.
  for (std::size_t i = 0; i < m; ++i) x[i] = _mm_and_ps(lane_mask(int(moved[i])), dv[i]);
  emath::pow_three_quarters(x, m, p);
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t s = of[i];
    // drive_gain_of_power and drive_amount of the four lanes: maxf(v, 0) is MAXPS's second
    // operand for a NaN, and v is never -0.
    const __m128 gv = _mm_add_ps(one, _mm_mul_ps(_mm_set1_ps(2.2f), p[i]));
    const __m128 nv =
        _mm_max_ps(_mm_div_ps(_mm_sub_ps(x[i], _mm_set1_ps(0.2f)), _mm_set1_ps(0.8f)), zero);
    if (held && moved[i] == 15u) {
      // Every lane moved: the blends would take the new values whole.
      held[s] = {dv[i], gv, nv};
    } else if (held) {
      const __m128 took = lane_mask(int(moved[i]));
      held[s] = {blend(took, dv[i], held[s].d), blend(took, gv, held[s].gain),
                 blend(took, nv, held[s].n)};
    }
    // Each lane's d, gain and amount as one row: the first two in one store, the third in
    // another.
    static_assert(offsetof(Cache, drive_gain) == offsetof(Cache, d) + sizeof(float) &&
                  offsetof(Cache, drive_n) == offsetof(Cache, d) + 2 * sizeof(float));
    __m128 row[4] = {dv[i], gv, nv, zero};
    _MM_TRANSPOSE4_PS(row[0], row[1], row[2], row[3]);
    const std::array<FilterState*, 4>& to = fs[s];
    for (std::size_t j = 0; j < 4; ++j) {
      if (!(moved[i] & (1u << j))) continue;
      Cache& c = to[j]->cache_;
      _mm_storel_pi(reinterpret_cast<__m64*>(&c.d), row[j]);
      _mm_store_ss(&c.drive_n, _mm_movehl_ps(row[j], row[j]));
    }
  }
}

void FilterState::svf_ahead(FilterKind k, __m128 cutoff, __m128 res, float sr, SvfAhead& out) {
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 two = _mm_set1_ps(2.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  auto& v = out.v;
  // update_settings(): q and damping of the resonance.
  const __m128 r = clamp4(_mm_div_ps(res, _mm_set1_ps(127.0f)), _mm_setzero_ps(), one);
  const __m128 q = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(22.0f), r), r), half);
  // minf and maxf against a number give MINPS's and MAXPS's second operand for a NaN.
  const __m128 zeta = _mm_min_ps(_mm_div_ps(one, _mm_mul_ps(two, _mm_max_ps(q, half))), one);
  __m128 q1 = q, q2 = _mm_setzero_ps();
  if (pair_kind(k)) pair_q(zeta, q1, q2);
  // svf_ready() and svf_coeffs() of each stage.
  const __m128 fc = clamp4(cutoff, _mm_set1_ps(15.0f), _mm_set1_ps(0.45f * sr));
  const __m128 g = emath::tan(_mm_div_ps(_mm_mul_ps(_mm_set1_ps(kPi), fc), _mm_set1_ps(sr)));
  const __m128 least_q = half, most_q = _mm_set1_ps(500.0f);
  const auto stage = [&](__m128 qs, int qc_at, int k_at) {
    const __m128 qc = clamp4(qs, least_q, most_q);
    const __m128 kk = _mm_div_ps(one, qc);
    const __m128 a1 = _mm_div_ps(one, _mm_add_ps(one, _mm_mul_ps(g, _mm_add_ps(g, kk))));
    const __m128 a2 = _mm_mul_ps(g, a1);
    _mm_store_ps(v[qc_at], qc);
    _mm_store_ps(v[k_at], kk);
    _mm_store_ps(v[k_at + 1], a1);
    _mm_store_ps(v[k_at + 2], a2);
    _mm_store_ps(v[k_at + 3], _mm_mul_ps(g, a2));
  };
  _mm_store_ps(v[out.kZeta], zeta);
  _mm_store_ps(v[out.kQ1], q1);
  _mm_store_ps(v[out.kQ2], q2);
  _mm_store_ps(v[out.kFc], fc);
  stage(q1, out.kQc1, out.kK1);
  if (pair_kind(k)) stage(q2, out.kQc2, out.kK2);
}

float FilterState::rest_output(FilterKind k, float x) {
  // A zero into zero states gives zero states again; the high-pass and notch outputs are the
  // input itself (a signed zero), the others +0, exactly as the full step computes them.
  const bool passes = k == FilterKind::Hp12 || k == FilterKind::Nc12 || k == FilterKind::Hp24;
  return passes ? x : 0.0f;
}

bool FilterState::calm_settings(float cutoff, float res, float drive, float sr) {
  // A NaN anywhere would reset the filter instead, and the character stage has state of its own.
  if (std::isnan(cutoff) || std::isnan(res) || std::isnan(drive) || !(sr > 0.0f) ||
      !std::isfinite(sr))
    return false;
  const float d = clampf(drive / 127.0f, 0.0f, 1.0f);
  // drive_amount(d) > 0 without the library's fmax: the same for every d, NaN included.
  return !((d - 0.2f) / 0.8f > 0.0f);
}

float FilterState::kernel(FilterKind k, float x, float cutoff, float res, float drive, float sr) {
  const StepSettings s = step_settings(nullptr, res, drive);
  const float xd = sat(s.gain * x);
  return character(kernel_step(nullptr, k, xd, cutoff, s, sr), xd, s.n, k, cutoff, sr);
}

float FilterState::kernel_step(Cache* c, FilterKind k, float xd, float cutoff,
                               const StepSettings& s, float sr) {
  switch (k) {
    case FilterKind::Lp12:
      return svf_step(svf[0], c, 0, xd, cutoff, s.q, sr).low;
    case FilterKind::Hp12:
      return svf_step(svf[0], c, 0, xd, cutoff, s.q, sr).high;
    case FilterKind::Bp12:
      return svf_step(svf[0], c, 0, xd, cutoff, s.q, sr).band;
    case FilterKind::Nc12:
      return svf_step(svf[0], c, 0, xd, cutoff, s.q, sr).notch;
    case FilterKind::Lp24:
    case FilterKind::Hp24: {
      float q1, q2;
      pair_q(c, s.zeta, q1, q2);
      const bool low = k == FilterKind::Lp24;
      if (c) return svf_pair(svf[0], svf[1], c->svf[0], c->svf[1], low, xd, cutoff, q1, q2, sr);
      const SvfOut s1 = svf_step(svf[0], c, 0, xd, cutoff, q1, sr);
      const SvfOut s2 = svf_step(svf[1], c, 1, low ? s1.low : s1.high, cutoff, q2, sr);
      return low ? s2.low : s2.high;
    }
    case FilterKind::Lpac:
      return lpac(ladder_coeffs(c, cutoff, s.r, sr), xd);
    case FilterKind::Lpob:
      return lpob(c, xd, cutoff, s.r, sr);
    case FilterKind::Lpms:
      return lpms(c, xd, cutoff, s.r, sr);
    case FilterKind::Lppg:
      return lppg(c, xd, cutoff, s.r, sr);
    case FilterKind::CmbPos:
    case FilterKind::CmbNeg:
      if (!comb) comb.emplace();
      return comb->process(k == FilterKind::CmbNeg, xd, cutoff, s.res, sr);
  }
  return 0.0f;
}

// Four-stage diode ladder, each stage a trapezoidal one-pole coupled to its neighbours, solved
// exactly for the current sample (no unit delay in the feedback). The coefficients hang on the
// cutoff, resonance and rate alone.
FilterState::LadderCoeffs FilterState::ladder_coeffs(Cache* c, float cutoff, float r, float sr) {
  LadderCoeffs lc;
  const float fc = clampf(kSqrt2 * cutoff, 15.0f, 0.45f * sr);
  const float g = warped(c, fc, sr);
  const float fl = clampf(cutoff, 20.0f, 20000.0f);
  // Resonance fades below about 100 Hz.
  const float k = 20.0f * r * r * fl / std::sqrt(fl * fl + 10000.0f);
  const float p = 1.0f + g;
  const float hg = g / 2.0f;
  const float h1 = hg / p;
  const float d2 = p - hg * h1;
  const float h2 = hg / d2;
  const float d3 = p - hg * h2;
  const float h3 = hg / d3;
  const float d4 = p - g * h3;
  lc.g = g;
  lc.k = k;
  lc.p = p;
  lc.hg = hg;
  lc.h1 = h1;
  lc.h2 = h2;
  lc.h3 = h3;
  lc.d2 = d2;
  lc.d3 = d3;
  lc.d4 = d4;
  lc.h12 = h1 * h2;
  lc.h123 = h1 * h2 * h3;
  lc.den = 1.0f + k * h1 * h2 * h3 * g / d4;
  lc.gd4 = g / d4;
  lc.gg = g / (1.0f + g);
  lc.out = 1.0f + k / 2.0f;
  return lc;
}

float FilterState::lpac(const LadderCoeffs& lc, float x) {
  float& s1 = ladder[0];
  float& s2 = ladder[1];
  float& s3 = ladder[2];
  float& s4 = ladder[3];
  const float sg4 = s4 / lc.p;
  const float sg3 = (s3 + lc.hg * sg4) / lc.d2;
  const float sg2 = (s2 + lc.hg * sg3) / lc.d3;
  const float sg1 = (s1 + lc.g * sg2) / lc.d4;

  const float y0 = sg4 + lc.h1 * sg3 + lc.h12 * sg2 + lc.h123 * sg1;
  const float u = (x - lc.k * sat(y0)) / lc.den;

  const float y1 = sg1 + lc.gd4 * u;
  const float y2 = sg2 + lc.h3 * y1;
  const float y3 = sg3 + lc.h2 * y2;
  const float y4 = sg4 + lc.h1 * y3;

  // The stage outputs of the solve above feed the state update, so the states stay consistent
  // with the output that was returned.
  const float gg = lc.gg;
  const float m1 = gg * ((u + y2) - s1);
  const float m2 = gg * ((y1 + y3) / 2.0f - s2);
  const float m3 = gg * ((y2 + y4) / 2.0f - s3);
  const float m4 = gg * (y3 / 2.0f - s4);
  s1 = flush(y1 + m1);
  s2 = flush(y2 + m2);
  s3 = flush(y3 + m3);
  s4 = flush(y4 + m4);

  return lc.out * y4;
}

namespace {

// ladder_coeffs() of four lanes from their warped cutoffs `gv`, cutoffs and resonances 0..1.
[[gnu::always_inline]] inline FilterState::LadderLanes ladder_from(__m128 gv, __m128 cut,
                                                                   __m128 r) {
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 two = _mm_set1_ps(2.0f);
  FilterState::LadderLanes lc;
  const __m128 fl = clamp4(cut, _mm_set1_ps(20.0f), _mm_set1_ps(20000.0f));
  lc.g = gv;
  lc.k = _mm_div_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(20.0f), r), r), fl),
                    _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(fl, fl), _mm_set1_ps(10000.0f))));
  lc.p = _mm_add_ps(one, gv);
  lc.hg = _mm_div_ps(gv, two);
  lc.h1 = _mm_div_ps(lc.hg, lc.p);
  lc.d2 = _mm_sub_ps(lc.p, _mm_mul_ps(lc.hg, lc.h1));
  lc.h2 = _mm_div_ps(lc.hg, lc.d2);
  lc.d3 = _mm_sub_ps(lc.p, _mm_mul_ps(lc.hg, lc.h2));
  lc.h3 = _mm_div_ps(lc.hg, lc.d3);
  lc.d4 = _mm_sub_ps(lc.p, _mm_mul_ps(gv, lc.h3));
  lc.h12 = _mm_mul_ps(lc.h1, lc.h2);
  lc.h123 = _mm_mul_ps(lc.h12, lc.h3);
  lc.den = _mm_add_ps(
      one, _mm_div_ps(
               _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(lc.k, lc.h1), lc.h2), lc.h3), gv),
               lc.d4));
  lc.gd4 = _mm_div_ps(gv, lc.d4);
  lc.gg = _mm_div_ps(gv, _mm_add_ps(one, gv));
  lc.out = _mm_add_ps(one, _mm_div_ps(lc.k, two));
  return lc;
}

// The cutoff the ladder warps at the oversampled rate `sr2`.
[[gnu::always_inline]] inline __m128 ladder_fc(__m128 cut, float sr2) {
  return clamp4(_mm_mul_ps(_mm_set1_ps(kSqrt2), cut), _mm_set1_ps(15.0f),
                _mm_set1_ps(0.45f * sr2));
}
// The argument of its tangent.
[[gnu::always_inline]] inline __m128 ladder_turn(__m128 fc, float sr2) {
  return _mm_div_ps(_mm_mul_ps(_mm_set1_ps(kPi), fc), _mm_set1_ps(sr2));
}

}  // namespace

void FilterState::ladder_lanes(__m128 cutoff, __m128 res, float sr, LadderLanes& out) {
  const float sr2 = 2.0f * sr;
  const __m128 r =
      clamp4(_mm_div_ps(res, _mm_set1_ps(127.0f)), _mm_setzero_ps(), _mm_set1_ps(1.0f));
  out = ladder_from(emath::tan(ladder_turn(ladder_fc(cutoff, sr2), sr2)), cutoff, r);
}

namespace {

// What `begin` puts in `p` before the kernel's step of kind `k`.
[[gnu::always_inline]] inline void start_pending(FilterState::Pending& p, FilterKind k,
                                                 float cutoff, float n, float rate) {
  p.k = k;
  p.cutoff = cutoff;
  p.n = n;
  p.twice = oversampled(k);
  p.rate = rate;
}

// The rest of `begin` for the filters fs[j] of the lanes j of `lanes` from their driven inputs
// `xd` and the kernel's outputs `y1` and `y2` (read only by the oversampled kinds): gives the
// lanes whose step takes the character stage, the others' results finished.
unsigned end_pending(FilterState* const* fs, unsigned lanes, FilterState::Pending* p, __m128 xd,
                     __m128 y1, __m128 y2) {
  alignas(16) float xdv[4], y1v[4], y2v[4];
  _mm_store_ps(xdv, xd);
  _mm_store_ps(y1v, y1);
  _mm_store_ps(y2v, y2);
  unsigned staged = 0;
  for (std::size_t j = 0; j < 4; ++j) {
    if (!(lanes & (1u << j))) continue;
    FilterState::Pending& pj = p[j];
    pj.xd = xdv[j];
    pj.y1 = y1v[j];
    pj.y2 = y2v[j];
    if (pj.n > 0.0f)
      staged |= 1u << j;
    else
      pj.y1 = fs[j]->finish(pj, pj.y1, pj.y2);
  }
  return staged;
}

// `end_pending` with `out` (see `FilterState::CallsOut`): the staged lanes' calls written there
// from the lanes, with their amounts `n` (+0 outside `lanes`), cutoffs `cutoff` (four stored at
// once) and `rate`; the other lanes of `lanes` finish without the stage.
[[gnu::always_inline]] inline unsigned end_into_calls(FilterState* const* fs, unsigned lanes,
                                                      FilterState::Pending* p, __m128 xd, __m128 y1,
                                                      __m128 y2, __m128 n, const float* cutoff,
                                                      float rate, FilterKind k,
                                                      const FilterState::CallsOut& out) {
  // n > 0 is false for a NaN, as the scalar test is.
  const unsigned staged = lanes & unsigned(_mm_movemask_ps(_mm_cmpgt_ps(n, _mm_setzero_ps())));
  if (const unsigned rest = lanes & ~staged) {
    // Their steps end without the stage (their p[j] need not hold n).
    alignas(16) float xdv[4], y1v[4], y2v[4];
    _mm_store_ps(xdv, xd);
    _mm_store_ps(y1v, y1);
    _mm_store_ps(y2v, y2);
    for (unsigned each = rest; each; each &= each - 1) {
      const int j = std::countr_zero(each);
      FilterState::Pending& pj = p[j];
      pj.xd = xdv[j];
      pj.y2 = y2v[j];
      pj.y1 = fs[j]->finish(pj, y1v[j], y2v[j]);
    }
  }
  if (!staged) return 0;
  static_assert(offsetof(DriveCall, xd) == offsetof(DriveCall, y) + 4 &&
                offsetof(DriveCall, n) == offsetof(DriveCall, y) + 8 &&
                offsetof(DriveCall, kind) == offsetof(DriveCall, y) + 12 &&
                sizeof(FilterKind) == 1 &&
                offsetof(DriveCall, sample_rate) == offsetof(DriveCall, cutoff) + 4);
  // Rows of y, xd, n and the kind's byte (the bytes after it are padding), and pairs of cutoff and
  // rate.
  __m128 row[4] = {y1, xd, n, _mm_castsi128_ps(_mm_set1_epi32(int(uint8_t(k))))};
  _MM_TRANSPOSE4_PS(row[0], row[1], row[2], row[3]);
  const __m128 cut = _mm_loadu_ps(cutoff);
  const __m128 rates = _mm_set1_ps(rate);
  const __m128 pairs[2] = {_mm_unpacklo_ps(cut, rates), _mm_unpackhi_ps(cut, rates)};
  for (std::size_t j = 0; j < 4; ++j) {
    if (!(staged & (1u << j))) continue;
    DriveCall& c = (*out.calls)[j];
    c.stage = &fs[j]->drive_state;
    c.seed = &fs[j]->seed;
    c.repeat = false;
    unsigned char* const at = reinterpret_cast<unsigned char*>(&c);
    _mm_storeu_ps(reinterpret_cast<float*>(at + offsetof(DriveCall, y)), row[j]);
    const __m128 pair = pairs[j / 2];
    _mm_storel_pi(reinterpret_cast<__m64*>(at + offsetof(DriveCall, cutoff)),
                  j % 2 ? _mm_movehl_ps(pair, pair) : pair);
  }
  if (oversampled(k)) _mm_storeu_ps(out.y2->data(), y2);
  return staged;
}

// A field of the caches of the filters fs[j] of `lanes`, lane by filter, +0 in the other lanes:
// read from each cache, since a wide read of values just stored one by one would wait for the
// stores.
template <typename Field>
[[gnu::always_inline]] inline __m128 cached_lanes(FilterState* const* fs, unsigned lanes,
                                                  Field field) {
  const FilterState* const any = fs[std::countr_zero(lanes)];
  const auto at = [&](std::size_t j) {
    return (lanes & (1u << j)) ? field(fs[j]->cache()) : field(any->cache());
  };
  return _mm_and_ps(lanes_detail::lane_mask(int(lanes)), _mm_setr_ps(at(0), at(1), at(2), at(3)));
}

// The character amounts of the caches of fs[j], as `start_pending` put them in p[j].
[[gnu::always_inline]] inline __m128 drive_n_lanes(FilterState* const* fs, unsigned lanes) {
  return cached_lanes(fs, lanes, [](const FilterState::Cache& c) { return c.drive_n; });
}

// The values of `v` (stored four at a time) in the lanes of `lanes`, +0 in the others.
[[gnu::always_inline]] inline __m128 lanes_of(const float* v, unsigned lanes) {
  return _mm_and_ps(lanes_detail::lane_mask(int(lanes)), _mm_loadu_ps(v));
}

}  // namespace

[[gnu::always_inline]] inline void FilterState::begin_drives(FilterState* const* fs, unsigned lanes,
                                                             FilterKind k, const float* cutoff,
                                                             const float* drive, float rate,
                                                             Pending* p, const CallsOut* out,
                                                             __m128& gain, __m128& n) {
  if (out && out->drive) {
    // The steps' calls take the rest from the lanes: `finish` reads only these. Written in all
    // four: a lane outside `lanes` reads its p[j] only after a step of its own fills it whole.
    const bool twice = oversampled(k);
    for (std::size_t j = 0; j < 4; ++j) {
      p[j].k = k;
      p[j].twice = twice;
    }
    const __m128 in = lanes_detail::lane_mask(int(lanes));
    gain = _mm_and_ps(in, out->drive->gain);
    n = _mm_and_ps(in, out->drive->n);
    return;
  }
  for (std::size_t j = 0; j < 4; ++j) {
    if (!(lanes & (1u << j))) continue;
    Cache& c = fs[j]->cache_;
    update_drive(c, clampf(drive[j] / 127.0f, 0.0f, 1.0f));
    start_pending(p[j], k, cutoff[j], c.drive_n, rate);
  }
  gain = cached_lanes(fs, lanes, [](const Cache& c) { return c.drive_gain; });
  n = drive_n_lanes(fs, lanes);
}

unsigned FilterState::begin_ladders(FilterState* const* fs, unsigned lanes, const float* x,
                                    const float* cutoff, const float* res, const float* drive,
                                    float sr, Pending* p, const LadderLanes* ahead,
                                    const CallsOut* calls) {
  constexpr std::size_t kLanes = 4;
  // The lanes' settings, driven inputs and warped cutoffs as `begin` and `ladder_coeffs` take
  // them, each from its own cache; lanes outside `lanes` compute on zeros and store nothing.
  const float sr2 = 2.0f * sr;
  // The ladder reads the resonance as r alone: the cache's q and damping, keyed on the r they are
  // of, are left for a kind that reads them.
  __m128 gain, n;
  begin_drives(fs, lanes, FilterKind::Lpac, cutoff, drive, sr2, p, calls, gain, n);
  const Consts4 k4;
  LadderLanes lc;
  if (ahead) {
    lc = *ahead;
  } else {
    const __m128 cut = lanes_of(cutoff, lanes);
    alignas(16) float fc[kLanes];
    _mm_store_ps(fc, ladder_fc(cut, sr2));
    // warped(): the tangent of the lanes whose cutoff or rate moved, the others' from the cache.
    unsigned moved = 0;
    alignas(16) float g[kLanes] = {};
    for (std::size_t j = 0; j < kLanes; ++j) {
      if (!(lanes & (1u << j))) continue;
      const Cache& c = fs[j]->cache_;
      if (!(fc[j] == c.tan_fc && sr2 == c.tan_sr)) moved |= 1u << j;
      g[j] = c.tan_g;
    }
    if (moved) {
      alignas(16) float t[kLanes];
      _mm_store_ps(t, ladder_turn(_mm_load_ps(fc), sr2));
      map_moved_lanes(moved, t, [](auto v) { return emath::tan(v); });
      for (std::size_t j = 0; j < kLanes; ++j) {
        if (!(moved & (1u << j))) continue;
        Cache& c = fs[j]->cache_;
        c.tan_fc = fc[j];
        c.tan_sr = sr2;
        c.tan_g = t[j];
        g[j] = t[j];
      }
    }
    const __m128 r = clamp4(_mm_div_ps(lanes_of(res, lanes), _mm_set1_ps(127.0f)), _mm_setzero_ps(),
                            _mm_set1_ps(1.0f));
    lc = ladder_from(_mm_load_ps(g), cut, r);
  }
  const __m128 two = _mm_set1_ps(2.0f);
  const __m128 gv = lc.g, kv = lc.k, pv = lc.p, hg = lc.hg, h1 = lc.h1, h2 = lc.h2, h3 = lc.h3;
  const __m128 d2 = lc.d2, d3 = lc.d3, d4 = lc.d4, h12 = lc.h12, h123 = lc.h123, den = lc.den;
  const __m128 gd4 = lc.gd4, gg = lc.gg, out = lc.out;
  // begin(): the driven input.
  const __m128 xd = sat4(_mm_mul_ps(gain, lanes_of(x, lanes)), k4);
  // The ladders' states, lane by filter.
  __m128 s[4];
  for (std::size_t j = 0; j < kLanes; ++j)
    s[j] = (lanes & (1u << j)) ? _mm_loadu_ps(fs[j]->ladder.data()) : _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(s[0], s[1], s[2], s[3]);
  // lpac(), twice with the input held.
  const auto step = [&] {
    const __m128 sg4 = _mm_div_ps(s[3], pv);
    const __m128 sg3 = _mm_div_ps(_mm_add_ps(s[2], _mm_mul_ps(hg, sg4)), d2);
    const __m128 sg2 = _mm_div_ps(_mm_add_ps(s[1], _mm_mul_ps(hg, sg3)), d3);
    const __m128 sg1 = _mm_div_ps(_mm_add_ps(s[0], _mm_mul_ps(gv, sg2)), d4);
    const __m128 y0 = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(sg4, _mm_mul_ps(h1, sg3)), _mm_mul_ps(h12, sg2)),
        _mm_mul_ps(h123, sg1));
    const __m128 u = _mm_div_ps(_mm_sub_ps(xd, _mm_mul_ps(kv, sat4(y0, k4))), den);
    const __m128 y1 = _mm_add_ps(sg1, _mm_mul_ps(gd4, u));
    const __m128 y2 = _mm_add_ps(sg2, _mm_mul_ps(h3, y1));
    const __m128 y3 = _mm_add_ps(sg3, _mm_mul_ps(h2, y2));
    const __m128 y4 = _mm_add_ps(sg4, _mm_mul_ps(h1, y3));
    const __m128 m1 = _mm_mul_ps(gg, _mm_sub_ps(_mm_add_ps(u, y2), s[0]));
    const __m128 m2 = _mm_mul_ps(gg, _mm_sub_ps(_mm_div_ps(_mm_add_ps(y1, y3), two), s[1]));
    const __m128 m3 = _mm_mul_ps(gg, _mm_sub_ps(_mm_div_ps(_mm_add_ps(y2, y4), two), s[2]));
    const __m128 m4 = _mm_mul_ps(gg, _mm_sub_ps(_mm_div_ps(y3, two), s[3]));
    s[0] = flush4(_mm_add_ps(y1, m1), k4);
    s[1] = flush4(_mm_add_ps(y2, m2), k4);
    s[2] = flush4(_mm_add_ps(y3, m3), k4);
    s[3] = flush4(_mm_add_ps(y4, m4), k4);
    return _mm_mul_ps(out, y4);
  };
  const __m128 y1 = step();
  const __m128 y2 = step();
  _MM_TRANSPOSE4_PS(s[0], s[1], s[2], s[3]);
  for (std::size_t j = 0; j < kLanes; ++j)
    if (lanes & (1u << j)) _mm_storeu_ps(fs[j]->ladder.data(), s[j]);
  if (calls)
    return end_into_calls(fs, lanes, p, xd, y1, y2, n, cutoff, sr2, FilterKind::Lpac, *calls);
  return end_pending(fs, lanes, p, xd, y1, y2);
}

unsigned FilterState::begin_combs(FilterState* const* fs, unsigned lanes, FilterKind k,
                                  const float* x, const float* cutoff, const float* res,
                                  const float* drive, float sr, Pending* p, const CallsOut* out,
                                  const Comb::Held* held, const Comb::Ahead* ahead) {
  constexpr std::size_t kLanes = 4;
  // The lanes' settings as `begin` takes them, each from its own cache; lanes outside `lanes`
  // compute on zeros and store nothing.
  // The comb reads the resonance as given (see the ladders above).
  __m128 gain, n;
  begin_drives(fs, lanes, k, cutoff, drive, sr, p, out, gain, n);
  Comb* combs[kLanes] = {};
  for (std::size_t j = 0; j < kLanes; ++j)
    if (lanes & (1u << j)) combs[j] = &*fs[j]->comb;
  // begin(): the driven input.
  const __m128 xd = sat4(_mm_mul_ps(gain, lanes_of(x, lanes)), Consts4{});
  const __m128 y =
      Comb::process_lanes(combs, lanes, k == FilterKind::CmbNeg, xd, cutoff, res, sr, held, ahead);
  if (out) return end_into_calls(fs, lanes, p, xd, y, y, n, cutoff, sr, k, *out);
  return end_pending(fs, lanes, p, xd, y, y);
}

unsigned FilterState::begin_svfs(FilterState* const* fs, unsigned lanes, FilterKind k,
                                 const float* x, const float* cutoff, const float* drive, float sr,
                                 Pending* p, const SvfAhead& ahead, const CallsOut* out) {
  using namespace lanes_detail;
  constexpr std::size_t kLanes = 4;
  static_assert(sizeof(Svf) == 2 * sizeof(float) && offsetof(Svf, ic2) == sizeof(float));
  // The lanes' drive settings as `begin` takes them, each from its own cache; lanes outside
  // `lanes` compute on zeros and store nothing.
  __m128 gain, n;
  begin_drives(fs, lanes, k, cutoff, drive, sr, p, out, gain, n);
  const Consts4 k4;
  const auto& v = ahead.v;
  const __m128 xd = sat4(_mm_mul_ps(gain, lanes_of(x, lanes)), k4);
  // The states of both stages, lane by filter.
  __m128 s[4];
  for (std::size_t j = 0; j < kLanes; ++j)
    s[j] = (lanes & (1u << j)) ? _mm_loadu_ps(&fs[j]->svf[0].ic1) : _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(s[0], s[1], s[2], s[3]);
  // kernel_step(): the stages with the coefficients and damping of `svf_coeffs`.
  const Step a = svf_step4(s[0], s[1], xd, _mm_load_ps(v[ahead.kA1]), _mm_load_ps(v[ahead.kA2]),
                           _mm_load_ps(v[ahead.kA3]));
  __m128 y;
  if (pair_kind(k)) {
    const bool low = k == FilterKind::Lp24;
    const __m128 x2 = low ? a.low : high4(xd, _mm_load_ps(v[ahead.kK1]), a);
    const Step b = svf_step4(s[2], s[3], x2, _mm_load_ps(v[ahead.kB1]), _mm_load_ps(v[ahead.kB2]),
                             _mm_load_ps(v[ahead.kB3]));
    y = low ? b.low : high4(x2, _mm_load_ps(v[ahead.kK2]), b);
  } else {
    y = k == FilterKind::Lp12   ? a.low
        : k == FilterKind::Hp12 ? high4(xd, _mm_load_ps(v[ahead.kK1]), a)
        : k == FilterKind::Bp12 ? a.band
                                : notch4(xd, _mm_load_ps(v[ahead.kK1]), a);
  }
  _MM_TRANSPOSE4_PS(s[0], s[1], s[2], s[3]);
  for (std::size_t j = 0; j < kLanes; ++j)
    if (lanes & (1u << j)) _mm_storeu_ps(&fs[j]->svf[0].ic1, s[j]);
  if (out) return end_into_calls(fs, lanes, p, xd, y, y, n, cutoff, sr, k, *out);
  return end_pending(fs, lanes, p, xd, y, y);
}

// State-variable low-pass whose damping rises with the band-pass swing, so that it can run into
// self-oscillation near full resonance and still stay bounded.
float FilterState::lpob(Cache* c, float x, float cutoff, float r, float sr) {
  float kappa = 2.0f / emath::pow(24.0f, minf(r, 0.92f) / 0.92f);
  if (r > 0.92f) kappa -= 0.12f * (r - 0.92f) / 0.08f;
  const float a = maxf(std::fabs(last) - 0.35f, 0.0f);
  kappa += 1.2f * a / (a + 0.4f);
  kappa = clampf(kappa, -0.08f, 2.5f);

  const float g = warped(c, clampf(cutoff, 15.0f, 0.45f * sr), sr);
  const float den = 1.0f + g * (g + kappa);
  float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
  if (!(std::fabs(den) < 1e-6f)) {
    a1 = 1.0f / den;
    a2 = g * a1;
    a3 = g * a2;
  }
  const Svf::Step s = svf[0].step(x, a1, a2, a3);
  last = s.band;
  return s.low;
}

// Two-state filter whose resonance is limited by a diode pair, solved through the Wright omega
// function.
float FilterState::lpms(Cache* c, float x, float cutoff, float r, float sr) {
  float rho = r <= 0.85f ? 2.0f - 2.0f / emath::pow(100.0f, r / 0.85f)
                         : 1.98f + 0.234452f * (r - 0.85f) / 0.15f;
  rho = minf(rho, 3.5f);

  const float fc = maxf(clampf(cutoff, 20.0f, 0.45f * sr), 15.0f);
  const float g = warped(c, fc, sr);
  float& p0 = ladder[0];
  float& p1 = ladder[1];
  constexpr float is = 0.00032495163f;  // ln is = -8.0318346

  const float m = std::fabs(p1) * 0.75f * rho;
  float kd;
  if (m < 0.0001f) {
    kd = (3.0f * rho * is / 4.0013f) * (1.0f + m / 2.0013f);
  } else {
    const float z = m - 8.0318346f + is;
    float w = 0.0f;
    if (std::isfinite(z)) {
      if (z < -16.0f) {
        w = emath::exp(z);
      } else {
        if (z < 0.5f) {
          w = emath::exp(z);
        } else {
          const float lz = emath::log(z);
          w = z - lz + lz / z;
        }
        w = maxf(w, 1e-8f);
        for (int i = 0; i < 5; ++i) {
          const float step = (w + emath::log(w) - z) / (1.0f + 1.0f / w);
          w = maxf(w - step, 1e-12f);
          if (std::fabs(step) <= 1e-6f * w) break;
        }
      }
    }
    kd = (w - is) / std::fabs(p1);
  }

  if (ms_seed.state == 0) ms_seed.state = 0x12345678u;
  const float noise = ms_seed.next_bipolar();
  const float in = 3.8684721f * x + 0.000103159247f * noise;

  const float q = g * (rho - kd);
  const float den = (1.0f + g) * (1.0f + g - q) + g * q;
  if (!std::isfinite(den) || std::fabs(den) < 1e-8f) {
    p0 = p1 = 0.0f;
    return 0.0f;
  }
  const float a = p0 + p1 * (rho - kd - 1.0f);
  const float b = -p0 - p1 * (rho - kd) - in;
  const float n0 = flush(p0 + 2.0f * g * ((1.0f + g - q) * b - q * a) / den);
  const float n1 = flush(p1 + 2.0f * g * ((1.0f + g) * a + g * b) / den);
  if (std::fabs(n0) > 10000.0f || std::fabs(n1) > 10000.0f) {
    p0 = p1 = 0.0f;
    return 0.0f;
  }
  p0 = n0;
  p1 = n1;
  return -0.25849998f * p1;
}

// Four-pole ladder with global feedback, the feedback solved for the current sample and softened
// by the last output's level.
float FilterState::lppg(Cache* c, float x, float cutoff, float r, float sr) {
  const float g = warped(c, clampf(cutoff, 15.0f, 0.45f * sr), sr);
  const float gs = g / (1.0f + g);
  const float k = 4.05f * r * r / (1.0f + 0.35f * last * last);
  float& s1 = ladder[0];
  float& s2 = ladder[1];
  float& s3 = ladder[2];
  float& s4 = ladder[3];

  const float og = 1.0f - gs;
  const float g2 = gs * gs;
  const float g3 = g2 * gs;
  const float g4 = g3 * gs;
  const float sum = g3 * og * s1 + g2 * og * s2 + gs * og * s3 + og * s4;
  const float y4s = (g4 * (1.0f + k) * x + sum) / (1.0f + k * g4);
  const float u = (1.0f + k) * x - k * y4s;

  const float m1 = gs * (u - s1);
  const float y1 = s1 + m1;
  const float m2 = gs * (y1 - s2);
  const float y2 = s2 + m2;
  const float m3 = gs * (y2 - s3);
  const float y3 = s3 + m3;
  const float m4 = gs * (y3 - s4);
  const float y4 = s4 + m4;
  s1 = flush(y1 + m1);
  s2 = flush(y2 + m2);
  s3 = flush(y3 + m3);
  s4 = flush(y4 + m4);
  last = y4;
  return y4;
}

}  // namespace dobrix
