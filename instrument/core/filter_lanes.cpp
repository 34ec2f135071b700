// The lane filters' loading and storing and their scalar fallbacks.

#include "instrument/core/filter_lanes.h"

#include <cmath>

namespace dobrix {

SvfLanes::SvfLanes(FilterKind k, FilterState* const* fs, int lanes, float sample_rate)
    : k_(k),
      pair_(k == FilterKind::Lp24 || k == FilterKind::Hp24),
      passes_(k == FilterKind::Hp12 || k == FilterKind::Nc12 || k == FilterKind::Hp24),
      sr_(sample_rate),
      lanes_(lanes) {
  fmax_ = _mm_set1_ps(0.45f * sr_);
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(lanes & (1 << j))) continue;
    fs_[j] = fs[j];
    load_lane(j);
  }
}

void SvfLanes::take_coeffs(std::size_t j) {
  const FilterState::Cache& c = fs_[j]->cache_;
  co_[kGain][j] = c.svf_gain;
  co_[kK1][j] = c.svf[0].k;
  co_[kA1][j] = c.svf[0].a1;
  co_[kA2][j] = c.svf[0].a2;
  co_[kA3][j] = c.svf[0].a3;
  co_[kK2][j] = c.svf[1].k;
  co_[kB1][j] = c.svf[1].a1;
  co_[kB2][j] = c.svf[1].a2;
  co_[kB3][j] = c.svf[1].a3;
  co_[kFc1][j] = c.svf[0].fc;
  co_[kFc2][j] = c.svf[1].fc;
}

void SvfLanes::load_lane(std::size_t j) {
  const FilterState& f = *fs_[j];
  const FilterState::Cache& cc = f.cache_;
  st_[kIc1][j] = f.svf[0].ic1;
  st_[kIc2][j] = f.svf[0].ic2;
  st_[kJc1][j] = f.svf[1].ic1;
  st_[kJc2][j] = f.svf[1].ic2;
  take_coeffs(j);
  key_[0][j] = cc.svf_res;
  key_[1][j] = cc.svf_drive;
  const int bit = 1 << j;
  kind_ok_ &= ~bit;
  ready_ &= ~bit;
  if (f.kind != k_) return;
  kind_ok_ |= bit;
  // What `svf_ready` and `svf_pair_ready` compare besides the cutoff.
  bool ready = cc.svf_set && !(cc.svf_n > 0.0f) && sr_ == cc.svf[0].sr;
  if (pair_) {
    ready = ready && clampf(cc.svf_q1, 0.5f, 500.0f) == cc.svf[0].qc &&
            clampf(cc.svf_q2, 0.5f, 500.0f) == cc.svf[1].qc && sr_ == cc.svf[1].sr;
  } else {
    ready = ready && clampf(cc.svf_q, 0.5f, 500.0f) == cc.svf[0].qc;
  }
  if (ready) ready_ |= bit;
}

void SvfLanes::store_lane(std::size_t j) {
  FilterState& f = *fs_[j];
  f.svf[0].ic1 = st_[kIc1][j];
  f.svf[0].ic2 = st_[kIc2][j];
  f.svf[1].ic1 = st_[kJc1][j];
  f.svf[1].ic2 = st_[kJc2][j];
  const int bit = 1 << j;
  if (!(dirty_ & bit)) return;
  dirty_ &= ~bit;
  // Only the cutoff and what follows from it moved: q, rate and damping are those cached.
  FilterState::Cache& c = f.cache_;
  c.svf[0].fc = co_[kFc1][j];
  c.svf[0].a1 = co_[kA1][j];
  c.svf[0].a2 = co_[kA2][j];
  c.svf[0].a3 = co_[kA3][j];
  if (!pair_) return;
  c.svf[1].fc = co_[kFc2][j];
  c.svf[1].a1 = co_[kB1][j];
  c.svf[1].a2 = co_[kB2][j];
  c.svf[1].a3 = co_[kB3][j];
}

void SvfLanes::refresh(int moved, __m128 fc) {
  // A ready lane's cached q and rate are those of this step, and its damping k = 1/q is what
  // `svf_coeffs_from` would compute again; only the tangent of the new cutoff is new.
  alignas(16) float g[kLanes];
  _mm_store_ps(g, _mm_div_ps(_mm_mul_ps(_mm_set1_ps(kPi), fc), _mm_set1_ps(sr_)));
  for (std::size_t j = 0; j < kLanes; ++j)
    if (moved & (1 << j)) g[j] = std::tan(g[j]);
  const __m128 g4 = _mm_load_ps(g);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 m = lanes_detail::lane_mask(moved);
  // Lanes of no filter keep no coefficients: when every filter's cutoff moved, they go as they are.
  const bool every = ((moved | ~lanes_) & 0xF) == 0xF;
  // a1 = 1/(1 + g(g + k)), a2 = g a1, a3 = g a2, into the fields from `first` on.
  const auto stage = [&](int fc_field, int k_field, int first) {
    const __m128 a1 = _mm_div_ps(one, _mm_add_ps(one, _mm_mul_ps(g4, _mm_add_ps(g4, co(k_field)))));
    const __m128 a2 = _mm_mul_ps(g4, a1);
    const __m128 a3 = _mm_mul_ps(g4, a2);
    const auto put = [&](int field, __m128 v) {
      _mm_store_ps(co_[field], every ? v : lanes_detail::blend(m, v, co(field)));
    };
    put(fc_field, fc);
    put(first, a1);
    put(first + 1, a2);
    put(first + 2, a3);
  };
  stage(kFc1, kK1, kA1);
  if (pair_) stage(kFc2, kK2, kB1);
  dirty_ |= moved;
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
    store_lane(j);
    in[4][j] =
        fs_[j]->step_or_rest(k_, calm & (1 << j), in[0][j], in[1][j], in[2][j], in[3][j], sr_);
    load_lane(j);
  }
  return _mm_load_ps(in[4]);
}

void SvfLanes::reset_lanes(int bad) {
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(bad & (1 << j))) continue;
    store_lane(j);
    fs_[j]->reset();
    load_lane(j);
  }
}

}  // namespace dobrix
