// The lane filters' loading and storing and their scalar fallbacks.

#include "instrument/core/filter_lanes.h"

#include <bit>
#include <cmath>
#include <cstddef>

namespace dobrix {

SvfLanes::SvfLanes(FilterKind k, FilterState* const* fs, int lanes, float sample_rate)
    : k_(k),
      pair_(k == FilterKind::Lp24 || k == FilterKind::Hp24),
      sr_(sample_rate),
      lanes_(lanes) {
  fmax_ = _mm_set1_ps(0.45f * sr_);
  for (std::size_t j = 0; j < kLanes; ++j)
    if (lanes & (1 << j)) fs_[j] = fs[j];
  if (lanes != 0) load_lanes(lanes);
}

namespace {

// A stage's states, ic1 then ic2, and the two stages side by side: one load each filter.
static_assert(sizeof(Svf) == 2 * sizeof(float) && offsetof(Svf, ic2) == sizeof(float));
// A stage's damping and coefficients k, a1, a2, a3 side by side.
static_assert(offsetof(SvfCoeffs, a1) == offsetof(SvfCoeffs, k) + sizeof(float) &&
              offsetof(SvfCoeffs, a2) == offsetof(SvfCoeffs, k) + 2 * sizeof(float) &&
              offsetof(SvfCoeffs, a3) == offsetof(SvfCoeffs, k) + 3 * sizeof(float));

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
  // Four floats of each filter at `at`, into the four fields from `field` on.
  const auto take = [&](float (*to)[kLanes], int field, const auto& at) {
    __m128 v[4] = {_mm_loadu_ps(at(*src[0])), _mm_loadu_ps(at(*src[1])),
                   _mm_loadu_ps(at(*src[2])), _mm_loadu_ps(at(*src[3]))};
    _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
    for (int i = 0; i < 4; ++i) put(to[field + i], v[i]);
  };
  take(st_, kIc1, [](const FilterState& f) { return &f.svf[0].ic1; });
  take(co_, kK1, [](const FilterState& f) { return &f.cache_.svf[0].k; });
  // Only the 4th-order kinds read the second stage.
  if (pair_) take(co_, kK2, [](const FilterState& f) { return &f.cache_.svf[1].k; });
  int kind_ok = kind_ok_ & ~which;
  int ready = ready_ & ~which;
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(which & (1 << j))) continue;
    const FilterState& f = *fs_[j];
    const FilterState::Cache& cc = f.cache_;
    co_[kGain][j] = cc.svf_gain;
    co_[kFc1][j] = cc.svf[0].fc;
    co_[kFc2][j] = cc.svf[1].fc;
    key_[0][j] = cc.svf_res;
    key_[1][j] = cc.svf_drive;
    if (f.kind != k_) continue;
    kind_ok |= 1 << j;
    // What `svf_ready` and `svf_pair_ready` compare besides the cutoff.
    bool settled = cc.svf_set && !(cc.svf_n > 0.0f) && sr_ == cc.svf[0].sr;
    if (pair_) {
      settled = settled && clampf(cc.svf_q1, 0.5f, 500.0f) == cc.svf[0].qc &&
                clampf(cc.svf_q2, 0.5f, 500.0f) == cc.svf[1].qc && sr_ == cc.svf[1].sr;
    } else {
      settled = settled && clampf(cc.svf_q, 0.5f, 500.0f) == cc.svf[0].qc;
    }
    if (settled) ready |= 1 << j;
  }
  kind_ok_ = kind_ok;
  ready_ = ready;
}

void SvfLanes::store_lanes(int which) {
  // Four fields from `field` on, back to four floats of each filter of `which` at `at`.
  const auto give = [&](float (*from)[kLanes], int field, int lanes, const auto& at) {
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

void SvfLanes::tan_lanes(int moved, float* v) {
  for (std::size_t j = 0; j < kLanes; ++j)
    if (moved & (1 << j)) v[j] = std::tan(v[j]);
}

__m128 SvfLanes::scalar_lanes(int lanes, int calm, __m128 y, __m128 x, __m128 cutoff, __m128 res,
                              __m128 drive) {
  alignas(16) float in[5][kLanes];
  _mm_store_ps(in[0], x);
  _mm_store_ps(in[1], cutoff);
  _mm_store_ps(in[2], res);
  _mm_store_ps(in[3], drive);
  _mm_store_ps(in[4], y);
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(lanes & (1 << j))) continue;
    store_lanes(1 << j);
    in[4][j] =
        fs_[j]->step_or_rest(k_, calm & (1 << j), in[0][j], in[1][j], in[2][j], in[3][j], sr_);
    load_lanes(1 << j);
  }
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
