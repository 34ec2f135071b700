// The lane filters' loading and storing and their scalar fallbacks.

#include "instrument/core/filter_lanes.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "instrument/core/engine_math.h"
#include "instrument/core/filter_steps.h"

namespace dobrix {

SvfLanes::SvfLanes(FilterKind k, FilterState* const* fs, int lanes, float sample_rate)
    : k_(k),
      pair_(k == FilterKind::Lp24 || k == FilterKind::Hp24),
      sr_(sample_rate),
      lanes_(lanes) {
  fmax_ = _mm_set1_ps(0.45f * sr_);
  for (std::size_t j = 0; j < kLanes; ++j)
    if (lanes & (1 << j)) fs_[j] = fs[j];
  if (lanes == 0) {
    // Nothing steps, but the run moves every field through registers.
    std::memset(st_, 0, sizeof st_);
    std::memset(key_, 0, sizeof key_);
    std::memset(co_, 0, sizeof co_);
    return;
  }
  load_lanes(lanes);
  // The kinds of one stage leave the second stage's coefficients as they are.
  if (!pair_)
    for (int f : {kK2, kB1, kB2, kB3, kFc2}) _mm_store_ps(co_[f], _mm_setzero_ps());
}

namespace {

// A stage's states, ic1 then ic2, and the two stages side by side: one load each filter.
static_assert(sizeof(Svf) == 2 * sizeof(float) && offsetof(Svf, ic2) == sizeof(float));
// A stage's damping and coefficients k, a1, a2, a3 side by side.
static_assert(offsetof(SvfCoeffs, a1) == offsetof(SvfCoeffs, k) + sizeof(float) &&
              offsetof(SvfCoeffs, a2) == offsetof(SvfCoeffs, k) + 2 * sizeof(float) &&
              offsetof(SvfCoeffs, a3) == offsetof(SvfCoeffs, k) + 3 * sizeof(float));
// A stage's cutoff, q and rate side by side, and a fourth float after them.
static_assert(offsetof(SvfCoeffs, qc) == offsetof(SvfCoeffs, fc) + sizeof(float) &&
              offsetof(SvfCoeffs, sr) == offsetof(SvfCoeffs, fc) + 2 * sizeof(float) &&
              offsetof(SvfCoeffs, k) == offsetof(SvfCoeffs, fc) + 3 * sizeof(float));
// The settings keys, gain and character amount side by side, then the q values.
using Cache = FilterState::Cache;
static_assert(offsetof(Cache, svf_drive) == offsetof(Cache, svf_res) + sizeof(float) &&
              offsetof(Cache, svf_gain) == offsetof(Cache, svf_res) + 2 * sizeof(float) &&
              offsetof(Cache, svf_n) == offsetof(Cache, svf_res) + 3 * sizeof(float) &&
              offsetof(Cache, svf_q) == offsetof(Cache, svf_n) + sizeof(float) &&
              offsetof(Cache, svf_q1) == offsetof(Cache, svf_n) + 2 * sizeof(float) &&
              offsetof(Cache, svf_q2) == offsetof(Cache, svf_n) + 3 * sizeof(float));

}  // namespace

void SvfLanes::load_lanes(int which) {
  using lanes_detail::blend;
  // Lanes not taken read the first lane taken, and keep their own values.
  FilterState* src[kLanes];
  FilterState* const first = fs_[std::countr_zero(unsigned(which))];
  for (std::size_t j = 0; j < kLanes; ++j) src[j] = (which & (1 << j)) ? fs_[j] : first;
  // Lanes of no filter hold nothing that is read: when every filter's lane is taken, the values
  // go in as they are.
  const bool every = ((which | ~lanes_) & 0xF) == 0xF;
  const __m128 m = lanes_detail::lane_mask(which);
  const auto put = [&](float* to, __m128 v) {
    _mm_store_ps(to, every ? v : blend(m, v, _mm_load_ps(to)));
  };
  // Four floats of each filter at `at`, lane by field.
  const auto gather = [&](__m128(&v)[4], const auto& at) {
    for (std::size_t j = 0; j < kLanes; ++j) v[j] = _mm_loadu_ps(at(*src[j]));
    _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
  };
  // Four floats of each filter at `at`, into the four fields from `field` on.
  const auto take = [&](float(*to)[kLanes], int field, const auto& at) {
    __m128 v[4];
    gather(v, at);
    for (int i = 0; i < 4; ++i) put(to[field + i], v[i]);
  };
  take(st_, kIc1, [](const FilterState& f) { return &f.svf[0].ic1; });
  take(co_, kK1, [](const FilterState& f) { return &f.cache_.svf[0].k; });
  // Only the 4th-order kinds read the second stage.
  if (pair_) take(co_, kK2, [](const FilterState& f) { return &f.cache_.svf[1].k; });
  __m128 keys[4], qs[4], first_stage[4];
  gather(keys,
         [](const FilterState& f) { return reinterpret_cast<const float*>(&f.cache_.svf_res); });
  gather(qs, [](const FilterState& f) { return &f.cache_.svf_n; });
  gather(first_stage, [](const FilterState& f) { return &f.cache_.svf[0].fc; });
  put(reinterpret_cast<float*>(key_[0]), keys[0]);
  put(reinterpret_cast<float*>(key_[1]), keys[1]);
  put(co_[kGain], keys[2]);
  put(co_[kFc1], first_stage[0]);
  // What `svf_ready` and `svf_pair_ready` compare besides the cutoff, lane by lane: the
  // character stage off (qs[0] is the amount), the rate and the clamped q of each stage.
  const __m128 sr = _mm_set1_ps(sr_);
  const __m128 qmin = _mm_set1_ps(0.5f);
  const __m128 qmax = _mm_set1_ps(500.0f);
  __m128 settled =
      _mm_andnot_ps(_mm_cmpgt_ps(qs[0], _mm_setzero_ps()), _mm_cmpeq_ps(sr, first_stage[2]));
  if (pair_) {
    __m128 second_stage[4];
    gather(second_stage, [](const FilterState& f) { return &f.cache_.svf[1].fc; });
    put(co_[kFc2], second_stage[0]);
    settled = _mm_and_ps(settled, _mm_cmpeq_ps(clamp4(qs[2], qmin, qmax), first_stage[1]));
    settled = _mm_and_ps(settled, _mm_cmpeq_ps(clamp4(qs[3], qmin, qmax), second_stage[1]));
    settled = _mm_and_ps(settled, _mm_cmpeq_ps(sr, second_stage[2]));
  } else {
    settled = _mm_and_ps(settled, _mm_cmpeq_ps(clamp4(qs[1], qmin, qmax), first_stage[1]));
  }
  int kind_ok = kind_ok_ & ~which;
  int set = 0;
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(which & (1 << j))) continue;
    const FilterState& f = *fs_[j];
    if (f.kind == k_) kind_ok |= 1 << j;
    if (f.cache_.svf_set) set |= 1 << j;
  }
  kind_ok_ = kind_ok;
  ready_ = (ready_ & ~which) | (which & kind_ok & set & _mm_movemask_ps(settled));
}

void SvfLanes::store_lanes(int which) {
  // Four fields from `field` on, back to four floats of each filter of `which` at `at`.
  const auto give = [&](float(*from)[kLanes], int field, int lanes, const auto& at) {
    __m128 v[4] = {_mm_load_ps(from[field]), _mm_load_ps(from[field + 1]),
                   _mm_load_ps(from[field + 2]), _mm_load_ps(from[field + 3])};
    _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
    for (std::size_t j = 0; j < kLanes; ++j)
      if (lanes & (1 << j)) _mm_storeu_ps(at(*fs_[j]), v[j]);
  };
  give(st_, kIc1, which, [](FilterState& f) { return &f.svf[0].ic1; });
  const int dirty = dirty_ & which;
  if (dirty == 0) return;
  dirty_ &= ~dirty;
  // Only the cutoff and what follows from it moved: q, rate and damping are those cached (the
  // damping goes back with the bits it was taken with).
  give(co_, kK1, dirty, [](FilterState& f) { return &f.cache_.svf[0].k; });
  if (pair_) give(co_, kK2, dirty, [](FilterState& f) { return &f.cache_.svf[1].k; });
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(dirty & (1 << j))) continue;
    FilterState::Cache& c = fs_[j]->cache_;
    c.svf[0].fc = co_[kFc1][j];
    if (pair_) c.svf[1].fc = co_[kFc2][j];
  }
}

void SvfLanes::take_tangents(std::size_t n, Tangents& t) {
  // The rows' tangents are independent: up to three rows go in one call, their chains side by
  // side, each row's moved lanes taking the results.
  std::size_t rows[3];
  std::size_t q = 0;
  const auto arg = [&](std::size_t r) { return _mm_load_ps(t.row[rows[r]]); };
  const auto put = [&](std::size_t r, __m128 y) {
    const std::size_t i = rows[r];
    _mm_store_ps(t.row[i],
                 lanes_detail::blend(lanes_detail::lane_mask(t.ahead[i]), y, _mm_load_ps(t.row[i])));
  };
  const auto take = [&] {
    if (q == 1) {
      tan_lanes(t.ahead[rows[0]], t.row[rows[0]]);
    } else if (q > 1) {
      __m128 y[3];
      if (q == 3) {
        emath::tan(arg(0), arg(1), arg(2), y[0], y[1], y[2]);
      } else {
        emath::tan(arg(0), arg(1), y[0], y[1]);
      }
      for (std::size_t r = 0; r < q; ++r) put(r, y[r]);
    }
    q = 0;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (t.ahead[i] == 0) continue;
    rows[q++] = i;
    if (q == 3) take();
  }
  take();
}

void SvfLanes::tan_lanes(int moved, float* v) {
  map_moved_lanes(unsigned(moved), v, [](auto x) { return emath::tan(x); });
}

__m128 SvfLanes::scalar_lanes(int lanes, int calm, __m128 y, __m128 x, __m128 cutoff, __m128 res,
                              __m128 drive) {
  alignas(16) float in[5][kLanes];
  _mm_store_ps(in[0], x);
  _mm_store_ps(in[1], cutoff);
  _mm_store_ps(in[2], res);
  _mm_store_ps(in[3], drive);
  _mm_store_ps(in[4], y);
  // The lanes' filters are independent: their steps go together, their character stages side by
  // side.
  store_lanes(lanes);
  const FilterKind kinds[kLanes] = {k_, k_, k_, k_};
  step_filters_side_by_side<true>(fs_, kinds, unsigned(lanes), unsigned(calm), in[0], in[1], in[2],
                                  in[3], sr_, in[4]);
  load_lanes(lanes);
  return _mm_load_ps(in[4]);
}

void SvfLanes::reset_lanes(int bad) {
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(bad & (1 << j))) continue;
    store_lanes(1 << j);
    fs_[j]->reset();
    load_lanes(1 << j);
  }
}

}  // namespace dobrix
