#pragma once

// Up to four filters of one state-variable kind, each of its own voice, stepping side by side in
// SSE lanes through a run of samples, one loop for each kind: the states and cached coefficients
// stay in registers, lane by filter, while the settings' cache keys hold, and each lane does the
// scalar operations of `FilterState::step_or_rest` in their order. A moved cutoff takes its
// tangent lane by lane and the rest of its coefficients in lanes, which go back to the filter's
// cache with the states; a lane whose settings keys do not hold, or whose settings take the
// character stage, takes the scalar step for that sample (the character stages of such lanes
// side by side).

#include <emmintrin.h>

#include <limits>

#include "instrument/core/filter.h"
#include "instrument/core/lanes4.h"

namespace dobrix {

class SvfLanes {
 public:
  static constexpr std::size_t kLanes = 4;

  // Takes the states and caches of the filters fs[j] of the lanes j of `lanes`, which step kind
  // `k` (a state-variable kind) at `sample_rate`.
  SvfLanes(FilterKind k, FilterState* const* fs, int lanes, float sample_rate);

  // Samples 0 to n - 1, then gives the states back to the filters. Sample i: lane j of
  // `src.run(i)` (which holds only lanes with a filter) takes
  // fs[j]->step_or_rest(k, bit j of `src.calm(i)`, x, cutoff, res, drive, sample_rate) with its
  // lane of `src.x(i)`, `src.cutoff(i)`, `src.res(i)` and `src.drive(i)` (each asked only when
  // needed); the other lanes with a filter give +0 and keep their state, and those without one
  // give values that mean nothing. `sink(i, y)` takes the outputs. With
  // `src.settings_held()`, `src.res(i)` and `src.drive(i)` are those of sample 0 for every i.
  template <class Src, class Sink>
  void run(std::size_t n, const Src& src, const Sink& sink);

  // Whether every filter fs[j] of `lanes` rests (FilterState::resting): when the running lanes
  // of every sample of a run are calm too, the filters stay as they are through it and
  // `rest_through` gives what `run` would.
  static bool rests(FilterKind k, FilterState* const* fs, int lanes) {
    for (std::size_t j = 0; j < kLanes; ++j)
      if ((lanes & (1 << j)) && !fs[j]->resting(k)) return false;
    return true;
  }
  // Whether every filter fs[j] of `lanes` keeps settings that take the character stage: `run`
  // would then take the scalar step in every lane for as long as they hold.
  static bool driven(FilterState* const* fs, int lanes) {
    for (std::size_t j = 0; j < kLanes; ++j)
      if ((lanes & (1 << j)) && !(fs[j]->cache_.svf_set && fs[j]->cache_.svf_n > 0.0f))
        return false;
    return lanes != 0;
  }
  // Hp12, Nc12 or Hp24: a resting filter gives its input (FilterState::rest_output).
  static constexpr bool passes(FilterKind k) {
    return k == FilterKind::Hp12 || k == FilterKind::Nc12 || k == FilterKind::Hp24;
  }
  // `run` of filters that rest through it (see `rests`): sample i gives
  // FilterState::rest_output in the lanes of `src.run(i)`, +0 in the others.
  template <class Src, class Sink>
  static void rest_through(FilterKind k, std::size_t n, const Src& src, const Sink& sink);

  // v[j] = tan(v[j]) for the lanes j of `moved` (v 16-byte aligned), the bits of the scalar
  // call: one lane call for two lanes or more, else one scalar call; the other lanes keep their
  // values.
  [[gnu::noinline]] static void tan_lanes(int moved, float* v);

 private:
  FilterKind k_;
  bool pair_;  // Lp24 or Hp24: two stages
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
  // (`load_lanes` fills them all; the constructor the second stage's coefficients of the kinds
  // of one stage.)
  alignas(16) float st_[kStates][kLanes];
  alignas(16) uint32_t key_[2][kLanes];
  enum { kGain, kK1, kA1, kA2, kA3, kK2, kB1, kB2, kB3, kFc1, kFc2, kFields };
  alignas(16) float co_[kFields][kLanes];
  // Lanes whose coefficients moved and that their filter's cache is still to take.
  int dirty_ = 0;
  // The tangents of a run's cutoffs, taken before its steps so that a step whose cutoff moved
  // seldom makes a call (which would take every register the run keeps): row i holds
  // tan(pi fc / sr) of sample i's clamped cutoff fc in the lanes of `ahead[i]`, those whose
  // cutoff differs from the sample before's (in the first, from the cached one), and the
  // argument pi fc / sr in the others; a row of no such lane holds nothing.
  static constexpr std::size_t kMostAhead = 64;
  struct Tangents {
    alignas(16) float row[kMostAhead][kLanes];
    int ahead[kMostAhead];
  };
  const Tangents* tangents_ = nullptr;
  template <class Src>
  void tangents_ahead(std::size_t n, const Src& src, Tangents& t) const;
  // The tangents of the lanes of `t.ahead` (rows 0 to n - 1).
  [[gnu::noinline]] static void take_tangents(std::size_t n, Tangents& t);
  // With settings that hold through the run: the lanes whose keys are those settings.
  int held_ = 0;
  int keys_held(__m128 res, __m128 drive) const {
    const __m128i keys = _mm_and_si128(
        _mm_cmpeq_epi32(_mm_castps_si128(res),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(key_[0]))),
        _mm_cmpeq_epi32(_mm_castps_si128(drive),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(key_[1]))));
    return _mm_movemask_ps(_mm_castsi128_ps(keys));
  }

  // What a run keeps in registers of the fields above (the keys, which only `load_lanes` moves,
  // are read where they are): `pull` takes them, `push` puts them back (before anything that
  // reads or writes the fields).
  struct Regs {
    __m128 st[kStates];
    __m128 co[kFields];
  };
  Regs pull() const;
  void push(const Regs& r);

  template <FilterKind K, class Src, class Sink>
  void run_as(std::size_t n, const Src& src, const Sink& sink);
  // With `synced`, the cached cutoffs of every filter's lane are those of the sample before (of
  // the first: those the tangents ahead began from), so that the moved lanes are the row's;
  // gives whether they are so for the sample after.
  template <FilterKind K, class Src>
  [[gnu::always_inline]] inline __m128 step(Regs& g, int run, int calm, const Src& src,
                                            std::size_t i, bool& synced);
  // The lanes of `lanes` (all of the filters' lanes with `every`) of `step`'s sample i, which
  // hold their keys and are ready, step in lanes from `x` and `cutoff` (with `synced`, see
  // `step`, the lanes of the row moved): gives their outputs (the other lanes' mean nothing)
  // and the lanes whose output is not finite.
  struct LaneSteps {
    __m128 y;
    int bad;
  };
  template <FilterKind K>
  [[gnu::always_inline]] inline LaneSteps lane_steps(Regs& g, int lanes, bool every, __m128 x,
                                                     __m128 cutoff, std::size_t i,
                                                     bool synced = false);

  // `svf_ready` (or `svf_pair_ready`) of the ready lanes of `moved` for their clamped cutoff
  // `fc`: the coefficients of `svf_coeffs` (or `svf_coeffs_pair`) worked out in lanes, the
  // tangent by lane; the filters' caches take them in `store_lanes`.
  [[gnu::always_inline]] inline void refresh(Regs& g, bool pair, int moved, __m128 fc,
                                            std::size_t i);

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
                                             __m128 a2, __m128 a3) {
  const __m128 m3 = _mm_sub_ps(x, ic2);
  const __m128 m1 = _mm_add_ps(_mm_mul_ps(a1, ic1), _mm_mul_ps(a2, m3));
  const __m128 m2 = _mm_add_ps(_mm_add_ps(ic2, _mm_mul_ps(a2, ic1)), _mm_mul_ps(a3, m3));
  const __m128 two = _mm_set1_ps(2.0f);
  // The flush from the bits takes fewer instructions than the one from compares.
  ic1 = flush4_bits(_mm_sub_ps(_mm_mul_ps(two, m1), ic1));
  ic2 = flush4_bits(_mm_sub_ps(_mm_mul_ps(two, m2), ic2));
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

inline SvfLanes::Regs SvfLanes::pull() const {
  Regs r;
  for (int f = 0; f < kStates; ++f) r.st[f] = _mm_load_ps(st_[f]);
  for (int f = 0; f < kFields; ++f) r.co[f] = _mm_load_ps(co_[f]);
  return r;
}

inline void SvfLanes::push(const Regs& r) {
  for (int f = 0; f < kStates; ++f) _mm_store_ps(st_[f], r.st[f]);
  for (int f = 0; f < kFields; ++f) _mm_store_ps(co_[f], r.co[f]);
}

template <class Src, class Sink>
void SvfLanes::run(std::size_t n, const Src& src, const Sink& sink) {
  // One loop for each kind, the kind's choices made once.
  switch (k_) {
    case FilterKind::Lp24:
      run_as<FilterKind::Lp24>(n, src, sink);
      break;
    case FilterKind::Lp12:
      run_as<FilterKind::Lp12>(n, src, sink);
      break;
    case FilterKind::Hp24:
      run_as<FilterKind::Hp24>(n, src, sink);
      break;
    case FilterKind::Hp12:
      run_as<FilterKind::Hp12>(n, src, sink);
      break;
    case FilterKind::Bp12:
      run_as<FilterKind::Bp12>(n, src, sink);
      break;
    default:
      run_as<FilterKind::Nc12>(n, src, sink);
      break;
  }
  store_lanes(lanes_);
}

template <class Src, class Sink>
void SvfLanes::rest_through(FilterKind k, std::size_t n, const Src& src, const Sink& sink) {
  const __m128 zero = _mm_setzero_ps();
  if (passes(k)) {
    for (std::size_t i = 0; i < n; ++i) {
      const int run = src.run(i);
      sink(i, run == 0 ? zero : _mm_and_ps(lanes_detail::lane_mask(run), src.x(i)));
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) sink(i, zero);
  }
}

template <FilterKind K, class Src, class Sink>
void SvfLanes::run_as(std::size_t n, const Src& src, const Sink& sink) {
  if (src.settings_held() && n != 0) held_ = keys_held(src.res(0), src.drive(0));
  Tangents tangents;
  if (n <= kMostAhead) {
    tangents_ahead(n, src, tangents);
    tangents_ = &tangents;
  }
  Regs g = pull();
  // Copies of their own, which no store of the steps may alias: their fields stay in registers.
  const Src in = src;
  const Sink out = sink;
  bool synced = tangents_ != nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    const int run = in.run(i);
    if (run == 0) {
      synced = false;
      out(i, _mm_setzero_ps());
      continue;
    }
    out(i, step<K>(g, run, in.calm(i), in, i, synced));
  }
  push(g);
  tangents_ = nullptr;
}

template <class Src>
void SvfLanes::tangents_ahead(std::size_t n, const Src& src, Tangents& t) const {
  const __m128 pi = _mm_set1_ps(kPi);
  const __m128 sr = _mm_set1_ps(sr_);
  // The cutoff before the first sample: the cached one, or a NaN in a lane whose stages cache
  // different ones (no cutoff equals both).
  __m128 before = _mm_load_ps(co_[kFc1]);
  if (pair_) {
    const __m128 second = _mm_load_ps(co_[kFc2]);
    before = _mm_or_ps(before, _mm_andnot_ps(_mm_cmpeq_ps(before, second),
                                             _mm_set1_ps(std::numeric_limits<float>::quiet_NaN())));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const __m128 fc = clamp4(src.cutoff(i), fmin_, fmax_);
    const int ahead = lanes_ & ~_mm_movemask_ps(_mm_cmpeq_ps(fc, before));
    t.ahead[i] = ahead;
    // Only the rows with a cutoff to take read their arguments.
    if (ahead != 0) _mm_store_ps(t.row[i], _mm_div_ps(_mm_mul_ps(pi, fc), sr));
    before = fc;
  }
  take_tangents(n, t);
}

inline void SvfLanes::refresh(Regs& g, bool pair, int moved, __m128 fc, std::size_t i) {
  // A ready lane's cached q and rate are those of this step, and its damping k = 1/q is what
  // `svf_coeffs_from` would compute again; only the tangent of the new cutoff is new.
  alignas(16) float tangents[kLanes];
  int missing = moved;
  if (tangents_ && tangents_->ahead[i] != 0) {
    _mm_store_ps(tangents, _mm_load_ps(tangents_->row[i]));
    missing &= ~tangents_->ahead[i];
  } else {
    _mm_store_ps(tangents, _mm_div_ps(_mm_mul_ps(_mm_set1_ps(kPi), fc), _mm_set1_ps(sr_)));
  }
  if (missing != 0) tan_lanes(missing, tangents);
  const __m128 g4 = _mm_load_ps(tangents);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 m = lanes_detail::lane_mask(moved);
  // Lanes of no filter keep no coefficients: when every filter's cutoff moved, they go as they are.
  const bool every = ((moved | ~lanes_) & 0xF) == 0xF;
  // a1 = 1/(1 + g(g + k)), a2 = g a1, a3 = g a2, into the fields from `first` on.
  const auto stage = [&](int fc_field, int k_field, int first) {
    const __m128 a1 =
        _mm_div_ps(one, _mm_add_ps(one, _mm_mul_ps(g4, _mm_add_ps(g4, g.co[k_field]))));
    const __m128 a2 = _mm_mul_ps(g4, a1);
    const __m128 a3 = _mm_mul_ps(g4, a2);
    const auto put = [&](int field, __m128 v) {
      g.co[field] = every ? v : lanes_detail::blend(m, v, g.co[field]);
    };
    put(fc_field, fc);
    put(first, a1);
    put(first + 1, a2);
    put(first + 2, a3);
  };
  stage(kFc1, kK1, kA1);
  if (pair) stage(kFc2, kK2, kB1);
  dirty_ |= moved;
}

template <FilterKind K>
[[gnu::always_inline]] inline SvfLanes::LaneSteps SvfLanes::lane_steps(Regs& g, int lanes,
                                                                       bool every, __m128 x,
                                                                       __m128 cutoff, std::size_t i,
                                                                       bool synced) {
  using namespace lanes_detail;
  // Lp24 or Hp24: two stages.
  constexpr bool pair = K == FilterKind::Lp24 || K == FilterKind::Hp24;
  // The coefficients, as `svf_ready` tests them.
  if (synced) {
    if (const int moved = lanes & tangents_->ahead[i]; moved != 0)
      refresh(g, pair, moved, clamp4(cutoff, fmin_, fmax_), i);
  } else {
    const __m128 fc = clamp4(cutoff, fmin_, fmax_);
    __m128 same = _mm_cmpeq_ps(fc, g.co[kFc1]);
    if (pair) same = _mm_and_ps(same, _mm_cmpeq_ps(fc, g.co[kFc2]));
    if (const int moved = lanes & ~_mm_movemask_ps(same); moved != 0)
      refresh(g, pair, moved, fc, i);
  }

  // svf_direct, lane by lane.
  __m128 i1 = g.st[kIc1];
  __m128 i2 = g.st[kIc2];
  __m128 j1 = g.st[kJc1];
  __m128 j2 = g.st[kJc2];
  const __m128 xd = sat4(_mm_mul_ps(g.co[kGain], x), k4_);
  const Step a = svf_step4(i1, i2, xd, g.co[kA1], g.co[kA2], g.co[kA3]);
  __m128 out;
  if constexpr (pair) {
    constexpr bool low = K == FilterKind::Lp24;
    const __m128 x2 = low ? a.low : high4(xd, g.co[kK1], a);
    const Step b = svf_step4(j1, j2, x2, g.co[kB1], g.co[kB2], g.co[kB3]);
    out = low ? b.low : high4(x2, g.co[kK2], b);
  } else {
    out = K == FilterKind::Lp12   ? a.low
          : K == FilterKind::Hp12 ? high4(xd, g.co[kK1], a)
          : K == FilterKind::Bp12 ? a.band
                                  : notch4(xd, g.co[kK1], a);
  }
  // Lanes of no filter keep no state and give nothing that is read: when every filter's lane
  // steps, the states go as they are.
  const __m128 m = lane_mask(lanes);
  const auto keep = [&](int field, __m128 v) {
    g.st[field] = every ? v : blend(m, v, g.st[field]);
  };
  keep(kIc1, i1);
  keep(kIc2, i2);
  if (pair) {
    keep(kJc1, j1);
    keep(kJc2, j2);
  }
  return {clamp4(out, minus_limit_, limit_), lanes & ~_mm_movemask_ps(finite4(out, k4_))};
}

template <FilterKind K, class Src>
[[gnu::always_inline]] inline __m128 SvfLanes::step(Regs& g, int run, int calm, const Src& src,
                                                    std::size_t i, bool& synced) {
  using namespace lanes_detail;
  // Lp24 or Hp24: two stages.
  constexpr bool pair = K == FilterKind::Lp24 || K == FilterKind::Hp24;
  // Hp12, Nc12 or Hp24: a resting filter gives its input (FilterState::rest_output).
  constexpr bool gives_input = passes(K);
  const __m128 zero = _mm_setzero_ps();
  // A non-finite output resets its filter, and the lanes' outputs give +0 there.
  const auto reset = [&](int bad, __m128 y) {
    push(g);
    reset_lanes(bad);
    g = pull();
    held_ = keys_held(src.res(i), src.drive(i));
    return _mm_andnot_ps(lane_mask(bad), y);
  };
  // The keys of the settings, as `direct_settings` tests them: the lanes that do not hold them
  // take the scalar step. Settings that hold through the run are tested when the keys move
  // (and read only then).
  const auto held_keys = [&] {
    return src.settings_held() ? held_ : keys_held(src.res(i), src.drive(i));
  };
  // Mostly every filter's lane runs, none is calm and every one steps in lanes: nothing rests,
  // takes the scalar step or is blended.
  if (run == lanes_ && !(run & calm) && (ready_ & held_keys() & run) == run) {
    const LaneSteps s = lane_steps<K>(g, run, true, src.x(i), src.cutoff(i), i, synced);
    synced = s.bad == 0 && tangents_;
    return s.bad != 0 ? reset(s.bad, s.y) : s.y;
  }
  synced = false;
  // A calm lane rests when its kind is in effect and its states are zero (see
  // FilterState::resting); with a loud input no lane is calm.
  int rest = run & calm & kind_ok_;
  if (rest != 0) {
    __m128 zeros = _mm_and_ps(_mm_cmpeq_ps(g.st[kIc1], zero), _mm_cmpeq_ps(g.st[kIc2], zero));
    if (pair)
      zeros = _mm_and_ps(
          zeros, _mm_and_ps(_mm_cmpeq_ps(g.st[kJc1], zero), _mm_cmpeq_ps(g.st[kJc2], zero)));
    rest &= _mm_movemask_ps(zeros);
  }
  const int stepping = run & ~rest;
  // FilterState::rest_output: the input itself for the kinds that pass it, else +0.
  if (stepping == 0) return gives_input ? _mm_and_ps(lane_mask(rest), src.x(i)) : zero;
  const __m128 x = src.x(i);
  __m128 y = gives_input ? _mm_and_ps(lane_mask(rest), x) : zero;

  const int held = held_keys();
  const int scalar = stepping & ~(ready_ & held);
  const int lanes = stepping & ~scalar;
  const __m128 cutoff = src.cutoff(i);
  if (lanes != 0) {
    // Lanes of no filter give nothing that is read: when every filter's lane stepped (so none
    // rested), the outputs go as they are.
    const bool every = ((lanes | ~lanes_) & 0xF) == 0xF;
    const LaneSteps s = lane_steps<K>(g, lanes, every, x, cutoff, i);
    y = every ? s.y : _mm_or_ps(y, _mm_and_ps(lane_mask(lanes), s.y));
    if (s.bad != 0) y = reset(s.bad, y);
  }
  if (scalar != 0) {
    const __m128 res = src.res(i);
    const __m128 drive = src.drive(i);
    push(g);
    y = scalar_lanes(scalar, calm, y, x, cutoff, res, drive);
    g = pull();
    held_ = keys_held(res, drive);
  }
  return y;
}

}  // namespace dobrix
