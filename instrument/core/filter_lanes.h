#pragma once

// Up to four filters of one state-variable kind, each of its own voice, stepping side by side in
// SSE lanes through a run of samples: the states and cached coefficients stay in lanes while the
// settings' cache keys hold, and each lane does the scalar operations of
// `FilterState::step_or_rest` in their order. A moved cutoff takes its tangent lane by lane and
// the rest of its coefficients in lanes, which go back to the filter's cache with the states; a
// lane whose settings keys do not hold, or whose settings take the character stage, takes the
// scalar step for that sample.

#include <emmintrin.h>

#include "instrument/core/filter.h"
#include "instrument/core/lanes4.h"

namespace dobrix {

class SvfLanes {
 public:
  static constexpr std::size_t kLanes = 4;

  // Takes the states and caches of the filters fs[j] of the lanes j of `lanes`, which step kind
  // `k` (a state-variable kind) at `sample_rate`.
  SvfLanes(FilterKind k, FilterState* const* fs, int lanes, float sample_rate);
  // Gives the states back to the filters; call it after the last `step`.
  void finish() { store_lanes(lanes_); }

  // One sample: lane j of `run` (which holds only lanes with a filter) takes
  // fs[j]->step_or_rest(k, bit j of `calm`, x, cutoff, res, drive, sample_rate) with its lane of
  // the inputs; the other lanes with a filter give +0 and keep their state, and those without one
  // give values that mean nothing.
  [[gnu::always_inline]] inline __m128 step(int run, int calm, __m128 x, __m128 cutoff, __m128 res,
                                            __m128 drive);

 private:
  FilterKind k_;
  bool pair_;    // Lp24 or Hp24: two stages
  bool passes_;  // Hp12, Nc12 or Hp24: a resting filter gives its input (FilterState::rest_output)
  float sr_;
  int lanes_;
  FilterState* fs_[kLanes] = {};
  // Lanes whose kind in effect is k_, and of those the lanes whose cached settings leave the
  // character stage off and whose cached coefficients are those of the cached q and this rate:
  // they step here while the bits of res and drive equal the keys.
  int kind_ok_ = 0;
  int ready_ = 0;
  __m128 fmax_;
  // The constants of the step (see Consts4): the lowest cutoff and the output limits.
  Consts4 k4_;
  __m128 fmin_ = _mm_set1_ps(15.0f);
  __m128 limit_ = _mm_set1_ps(kSvfLimit);
  __m128 minus_limit_ = _mm_set1_ps(-kSvfLimit);
  // Per lane: the states of the first and second stage, the settings keys (the bits of res and
  // drive), drive gain, the first and second stage's coefficients k, a1, a2, a3, and the cutoffs
  // they are of.
  enum { kIc1, kIc2, kJc1, kJc2, kStates };
  alignas(16) float st_[kStates][kLanes] = {};
  alignas(16) uint32_t key_[2][kLanes] = {};
  enum { kGain, kK1, kA1, kA2, kA3, kK2, kB1, kB2, kB3, kFc1, kFc2, kFields };
  alignas(16) float co_[kFields][kLanes] = {};
  __m128 co(int field) const { return _mm_load_ps(co_[field]); }
  __m128 st(int field) const { return _mm_load_ps(st_[field]); }
  // Lanes whose coefficients `refresh` moved and that their filter's cache is still to take.
  int dirty_ = 0;
  // `svf_ready` (or `svf_pair_ready`) of the ready lanes of `moved` for their clamped cutoff
  // `fc`: the coefficients of `svf_coeffs` (or `svf_coeffs_pair`) worked out in lanes, the
  // tangent by lane; the filters' caches take them in `store_lanes`.
  [[gnu::noinline]] void refresh(int moved, __m128 fc);

  // The lanes of `which` (filters' lanes only) from their filters, and back; the other lanes
  // keep what they hold.
  void load_lanes(int which);
  void store_lanes(int which);
  // The lanes of `lanes` through their scalar step, into `y`.
  [[gnu::noinline]] __m128 scalar_lanes(int lanes, int calm, __m128 y, __m128 x, __m128 cutoff,
                                        __m128 res, __m128 drive);
  // Resets the filters of `bad` (a step gave a value that is not finite).
  [[gnu::noinline]] void reset_lanes(int bad);
};

namespace lanes_detail {

// Svf::step on four lanes; gives the band-pass (m1) and low-pass (m2) values.
struct Step {
  __m128 band;
  __m128 low;
};
[[gnu::always_inline]] inline Step svf_step4(__m128& ic1, __m128& ic2, __m128 x, __m128 a1,
                                             __m128 a2, __m128 a3, const Consts4& k) {
  const __m128 m3 = _mm_sub_ps(x, ic2);
  const __m128 m1 = _mm_add_ps(_mm_mul_ps(a1, ic1), _mm_mul_ps(a2, m3));
  const __m128 m2 = _mm_add_ps(_mm_add_ps(ic2, _mm_mul_ps(a2, ic1)), _mm_mul_ps(a3, m3));
  const __m128 two = _mm_set1_ps(2.0f);
  ic1 = flush4(_mm_sub_ps(_mm_mul_ps(two, m1), ic1), k);
  ic2 = flush4(_mm_sub_ps(_mm_mul_ps(two, m2), ic2), k);
  return {m1, m2};
}

// svf_responses' high-pass, (x - k band) - low, and notch, x - k band.
[[gnu::always_inline]] inline __m128 notch4(__m128 x, __m128 k, Step s) {
  return _mm_sub_ps(x, _mm_mul_ps(k, s.band));
}
[[gnu::always_inline]] inline __m128 high4(__m128 x, __m128 k, Step s) {
  return _mm_sub_ps(notch4(x, k, s), s.low);
}

}  // namespace lanes_detail

[[gnu::always_inline]] inline __m128 SvfLanes::step(int run, int calm, __m128 x, __m128 cutoff,
                                                    __m128 res, __m128 drive) {
  using namespace lanes_detail;
  const __m128 zero = _mm_setzero_ps();
  __m128 i1 = st(kIc1);
  __m128 i2 = st(kIc2);
  __m128 j1 = st(kJc1);
  __m128 j2 = st(kJc2);
  // A calm lane rests when its kind is in effect and its states are zero (see
  // FilterState::resting); with a loud input no lane is calm.
  int rest = run & calm & kind_ok_;
  if (rest != 0) {
    __m128 zeros = _mm_and_ps(_mm_cmpeq_ps(i1, zero), _mm_cmpeq_ps(i2, zero));
    if (pair_)
      zeros = _mm_and_ps(zeros, _mm_and_ps(_mm_cmpeq_ps(j1, zero), _mm_cmpeq_ps(j2, zero)));
    rest &= _mm_movemask_ps(zeros);
  }
  const int stepping = run & ~rest;
  // FilterState::rest_output: the input itself for the kinds that pass it, else +0.
  __m128 y = passes_ ? _mm_and_ps(lane_mask(rest), x) : zero;
  if (stepping == 0) return y;

  // The keys of the settings, as `direct_settings` tests them: the lanes that do not hold them
  // take the scalar step.
  const __m128i keys =
      _mm_and_si128(_mm_cmpeq_epi32(_mm_castps_si128(res),
                                    _mm_load_si128(reinterpret_cast<const __m128i*>(key_[0]))),
                    _mm_cmpeq_epi32(_mm_castps_si128(drive),
                                    _mm_load_si128(reinterpret_cast<const __m128i*>(key_[1]))));
  const int scalar = stepping & ~(ready_ & _mm_movemask_ps(_mm_castsi128_ps(keys)));
  const int lanes = stepping & ~scalar;
  if (lanes != 0) {
    // The coefficients, as `svf_ready` tests them.
    const __m128 fc = clamp4(cutoff, fmin_, fmax_);
    __m128 same = _mm_cmpeq_ps(fc, co(kFc1));
    if (pair_) same = _mm_and_ps(same, _mm_cmpeq_ps(fc, co(kFc2)));
    if (const int moved = lanes & ~_mm_movemask_ps(same); moved != 0) refresh(moved, fc);

    // svf_direct, lane by lane.
    const __m128 xd = sat4(_mm_mul_ps(co(kGain), x), k4_);
    const Step a = svf_step4(i1, i2, xd, co(kA1), co(kA2), co(kA3), k4_);
    __m128 out;
    if (pair_) {
      const bool low = k_ == FilterKind::Lp24;
      const __m128 x2 = low ? a.low : high4(xd, co(kK1), a);
      const Step b = svf_step4(j1, j2, x2, co(kB1), co(kB2), co(kB3), k4_);
      out = low ? b.low : high4(x2, co(kK2), b);
    } else {
      out = k_ == FilterKind::Lp12   ? a.low
            : k_ == FilterKind::Hp12 ? high4(xd, co(kK1), a)
            : k_ == FilterKind::Bp12 ? a.band
                                     : notch4(xd, co(kK1), a);
    }
    // Lanes of no filter keep no state and give nothing that is read: when every filter's lane
    // stepped (so none rested), the states and outputs go as they are.
    const bool every = ((lanes | ~lanes_) & 0xF) == 0xF;
    const __m128 m = lane_mask(lanes);
    const auto keep = [&](int field, __m128 v) {
      _mm_store_ps(st_[field], every ? v : blend(m, v, st(field)));
    };
    keep(kIc1, i1);
    keep(kIc2, i2);
    if (pair_) {
      keep(kJc1, j1);
      keep(kJc2, j2);
    }
    const __m128 clamped = clamp4(out, minus_limit_, limit_);
    y = every ? clamped : _mm_or_ps(y, _mm_and_ps(m, clamped));
    if (const int bad = lanes & ~_mm_movemask_ps(finite4(out, k4_)); bad != 0) {
      reset_lanes(bad);
      y = _mm_andnot_ps(lane_mask(bad), y);
    }
  }
  if (scalar != 0) y = scalar_lanes(scalar, calm, y, x, cutoff, res, drive);
  return y;
}

}  // namespace dobrix
