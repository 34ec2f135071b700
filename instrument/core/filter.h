#pragma once

// One filter slot of a voice: twelve kinds behind one state, so that a change of kind never
// allocates. Every kind shares the input drive and, at high drive, the output character stage.

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "instrument/core/comb.h"
#include "instrument/core/drive_lanes.h"
#include "instrument/core/drive_stage.h"
#include "instrument/core/dsp_util.h"
#include "instrument/core/patch.h"
#include "instrument/core/svf.h"

namespace dobrix {

// The 4th-order state-variable kinds, whose two stages make one response (the stage pair).
inline bool pair_kind(FilterKind k) { return k == FilterKind::Lp24 || k == FilterKind::Hp24; }

struct FilterState {
  // Derived values of the optimised path, each with the exact inputs it was computed from; a
  // value is reused only while every input is the same to the bit, so output never changes.
  struct Cache {
    std::array<SvfCoeffs, 2> svf{};
    float d = -1.0f;  // drive 0..1, the input gain and the character amount it gives
    float drive_gain = 0.0f;
    float drive_n = 0.0f;
    float r = -1.0f;  // resonance 0..1, its q and damping
    float q = 0.0f;
    float zeta = 0.0f;
    float pair_zeta = -1.0f;  // damping and the two stage q of the 4th-order kinds
    float q1 = 0.0f;
    float q2 = 0.0f;
    float tan_fc = -1.0f;  // warped cutoff of the other kinds
    float tan_sr = -1.0f;
    float tan_g = 0.0f;
    // The state-variable kinds' drive and resonance values above, keyed on the bits of the
    // drive and resonance as passed, so that a hit needs neither division nor clamp.
    bool svf_set = false;
    uint32_t svf_res = 0;
    uint32_t svf_drive = 0;
    float svf_gain = 0.0f;
    float svf_n = 0.0f;
    float svf_q = 0.0f;  // the one stage's q, and the two stages' q of the 4th-order kinds
    float svf_q1 = 0.0f;
    float svf_q2 = 0.0f;
  };

  std::optional<Comb> comb;  // absent until first sized
  std::array<Svf, 2> svf{};  // the first also serves Lpob
  // Stage states of Lpac and Lppg; the first two are the two states of Lpms.
  std::array<float, 4> ladder{};
  float last = 0.0f;  // Lppg: last output; Lpob: last band-pass value
  Rng ms_seed{0};     // Lpms dither
  DriveStage drive_state;
  uint32_t seed = 0x2545F491u;  // crackle; set per trigger by the voice
  FilterKind kind = FilterKind::Lp24;

  // Every state to its start; the comb keeps its buffer (zeroed) and `seed` is kept.
  void reset();

  // One sample of `kind` (a change of kind resets first). `cutoff` in hertz, `res` and `drive`
  // 0..127. A non-finite result resets the filter and gives 0.
  float process(FilterKind k, float x, float cutoff, float res, float drive, float sample_rate);
  // The same result, reusing `cache` where its inputs are unchanged. Inlined: the
  // state-variable kinds in effect without the character stage take one step here.
  float process_cached(FilterKind k, float x, float cutoff, float res, float drive,
                       float sample_rate);

  // Whether `k` is the kind in effect, a state-variable one, and all its states are zero. With
  // `calm_settings` and a zero input, `process_cached` then changes nothing and gives
  // `rest_output(k, x)`.
  bool resting(FilterKind k) const {
    switch (k) {
      case FilterKind::Lp12:
      case FilterKind::Hp12:
      case FilterKind::Bp12:
      case FilterKind::Nc12:
        return k == kind && svf[0].ic1 == 0.0f && svf[0].ic2 == 0.0f;
      case FilterKind::Lp24:
      case FilterKind::Hp24:
        return k == kind && svf[0].ic1 == 0.0f && svf[0].ic2 == 0.0f && svf[1].ic1 == 0.0f &&
               svf[1].ic2 == 0.0f;
      default:
        // The others carry noise, feedback or delay state of their own.
        return false;
    }
  }
  static float rest_output(FilterKind k, float x);
  // Settings that give finite, positive coefficients and no output character stage.
  static bool calm_settings(float cutoff, float res, float drive, float sample_rate);

  // The step of a running filter whose input is silent with calm settings when `calm`:
  // `rest_output` while it rests, else `process_cached`.
  float step_or_rest(FilterKind k, bool calm, float x, float cutoff, float res, float drive,
                     float sample_rate) {
    if (calm && resting(k)) return rest_output(k, x);
    return process_cached(k, x, cutoff, res, drive, sample_rate);
  }

  // A step taken apart around its character stage, so that the stages of several filters can
  // run side by side: `begin_cached` takes the step of `process_cached` up to the stage, the
  // stage's calls (`DriveStage::process` on `drive_state` and `seed`: `y1`, then for an
  // oversampled kind `y2` with `repeat`, each with `xd`, `n`, `k`, `cutoff` and `rate`) follow,
  // and `finish` gives the result from their outputs.
  struct Pending {
    float y1, y2;  // the kernel's outputs, the second of an oversampled kind
    float xd, n, cutoff, rate;
    FilterKind k;
    bool twice;
  };
  // False when the step is done without the character stage, its result in `p.y1` (the only
  // field then set). Inlined: the state-variable kinds without the stage take one step here.
  bool begin_cached(FilterKind k, float x, float cutoff, float res, float drive, float sample_rate,
                    Pending& p);
  // The result from the stage's outputs `c1` and (oversampled) `c2`.
  float finish(const Pending& p, float c1, float c2);

  // The Lpac coefficients of four filters, lane by filter, as `begin_cached` works them out (at
  // twice the rate) for their cutoffs and resonances: they hang on nothing else, so that those of
  // a run's samples can be worked out ahead of its steps, where one sample's chain of tangent and
  // divisions need not wait on the last.
  struct LadderLanes {
    __m128 g, k, p, hg, h1, h2, h3, d2, d3, d4, h12, h123, den, gd4, gg, out;
  };
  // Where the steps taken four lanes at a time below put the calls of the lanes that take the
  // character stage: lane j's call (`DriveCall` of `begin_cached`'s pending step) into calls[j],
  // its arguments y, xd, n and kind stored as one row and its cutoff and rate as one pair, as the
  // stage reads them, and the second step's output of an oversampled kind into (*y2)[j] (all four
  // lanes stored at once); their p[j] holds what `finish` reads. With `drive`, the lanes' drive
  // values as their caches hold them (see `DriveLanes`), read from there instead, and p[j] of
  // every lane holds only what `finish` reads (the kind and `twice`, put in all four p[j]).
  struct DriveLanes;
  struct CallsOut {
    std::array<DriveCall, 4>* calls;
    std::array<float, 4>* y2;
    const DriveLanes* drive = nullptr;
  };
  // The drive values of the caches of four filters, lane by filter (`Cache::d`, `drive_gain` and
  // `drive_n`), kept beside them through a run: `drive_gains_ahead` keeps the two alike.
  struct DriveLanes {
    __m128 d, gain, n;
  };
  // Those of the filters fs[j] of `lanes` (the other lanes' values mean nothing).
  static DriveLanes drive_lanes_of(const std::array<FilterState*, 4>& fs, unsigned lanes);
  // Written in place: the coefficients of a run's samples go straight into their rows.
  static void ladder_lanes(__m128 cutoff, __m128 res, float sample_rate, LadderLanes& out);
  // `begin_cached` of kind Lpac for the filters fs[j] of the lanes j of `lanes`, each of kind
  // Lpac in effect, with x[j], cutoff[j], res[j] and drive[j]: their coefficients and kernel
  // steps four lanes at a time, each lane the scalar operations in their order. Gives the lanes
  // whose step takes the character stage; p[j] of each lane is as `begin_cached` leaves it.
  // With `ahead`, the coefficients `ladder_lanes` gives for these cutoffs, resonances and rate;
  // the cached tangents are then left as they are. With `out`, the staged lanes' calls go there.
  static unsigned begin_ladders(FilterState* const* fs, unsigned lanes, const float* x,
                                const float* cutoff, const float* res, const float* drive,
                                float sample_rate, Pending* p, const LadderLanes* ahead = nullptr,
                                const CallsOut* out = nullptr);

  // `begin_cached` of the comb kind `k` for the filters fs[j] of the lanes j of `lanes`, each of
  // kind `k` in effect with a comb `ready_for` the rate, with x[j], cutoff[j], res[j] and
  // drive[j]: their driven inputs and comb steps four lanes at a time (`Comb::process_lanes`).
  // Gives the lanes whose step takes the character stage; p[j] of each lane is as
  // `begin_cached` leaves it. With `out`, the staged lanes' calls go there; with `held`, what
  // `Comb::process_lanes` reads of the combs (`Comb::Held`) of lanes that hold `lanes`; with
  // `ahead`, the row of this sample worked out ahead (`Comb::Ahead`).
  static unsigned begin_combs(FilterState* const* fs, unsigned lanes, FilterKind k, const float* x,
                              const float* cutoff, const float* res, const float* drive,
                              float sample_rate, Pending* p, const CallsOut* out = nullptr,
                              const Comb::Held* held = nullptr,
                              const Comb::Ahead* ahead = nullptr);

  // The coefficients of four state-variable filters of kind `k`, lane by filter, as their steps
  // work them out for their cutoffs and resonances at `sample_rate`: they hang on nothing else,
  // so that those of a run's samples can be worked out ahead of its steps. `prime_svf` puts lane
  // j's into the filter's caches, keyed on the values they are of, where its step finds them.
  struct SvfAhead {
    enum { kZeta, kQ1, kQ2, kFc, kQc1, kK1, kA1, kA2, kA3, kQc2, kK2, kB1, kB2, kB3, kFields };
    alignas(16) float v[kFields][4];
  };
  static void svf_ahead(FilterKind k, __m128 cutoff, __m128 res, float sample_rate,
                        SvfAhead& out);
  // `begin_cached` of the state-variable kind `k` for the filters fs[j] of the lanes j of
  // `lanes`, each of kind `k` in effect and not both resting and given a zero input, with x[j],
  // cutoff[j], res[j] and drive[j], whose coefficients lane j of `ahead` holds (`svf_ahead` of
  // these cutoffs and resonances at this rate): their driven inputs and kernel steps four lanes at
  // a time, the coefficients read from `ahead` (the caches keep theirs). Gives the lanes whose
  // step takes the character stage; p[j] of each lane is as `begin_cached` leaves it. With `out`,
  // the staged lanes' calls go there.
  static unsigned begin_svfs(FilterState* const* fs, unsigned lanes, FilterKind k, const float* x,
                             const float* cutoff, const float* drive, float sample_rate, Pending* p,
                             const SvfAhead& ahead, const CallsOut* out = nullptr);
  void prime_svf(FilterKind k, const SvfAhead& a, std::size_t j, float sample_rate) {
    const auto& v = a.v;
    Cache& c = cache_;
    c.svf[0] = {v[a.kFc][j], v[a.kQc1][j], sample_rate, v[a.kK1][j],
                v[a.kA1][j], v[a.kA2][j],  v[a.kA3][j]};
    if (!pair_kind(k)) return;
    c.pair_zeta = v[a.kZeta][j];
    c.q1 = v[a.kQ1][j];
    c.q2 = v[a.kQ2][j];
    c.svf[1] = {v[a.kFc][j], v[a.kQc2][j], sample_rate, v[a.kK2][j],
                v[a.kB1][j], v[a.kB2][j],  v[a.kB3][j]};
  }

  // Whether `begin_cached` of `k` with `res` and `drive` works out the state-variable settings
  // first (`svf_settings`): `k` is the kind in effect, a state-variable one, and the cached keys
  // are not the bits of `res` and `drive`.
  bool svf_settings_due(FilterKind k, float res, float drive) const;
  // The drive gains and amounts of the caches of the filters fs[s][j], for the lanes j of
  // lanes[s] and the drives drive[s][j] of up to four sets s, worked out ahead of their steps
  // (a memo: the steps then find them), the powers of the sets whose drive moved at once. With
  // `held`, the lanes of each set s as held[s] kept them (`drive_lanes_of` of fs[s], kept so
  // since): a lane moved where its drive is not held[s]'s, and held[s] takes the values its cache
  // takes.
  static void drive_gains_ahead(const std::array<FilterState*, 4>* fs, const unsigned* lanes,
                                const std::array<float, 4>* drive, std::size_t sets,
                                DriveLanes* held = nullptr);
  // `svf_settings` of the state-variable kind `k` for the filters fs[j] of `lanes`, each with
  // res[j] and drive[j], their math calls four lanes at a time (where two lanes or more move).
  static void svf_settings_lanes(FilterState* const* fs, unsigned lanes, FilterKind k,
                                 const float* res, const float* drive);

  // The derived values cached so far, for checks that a value worked out ahead is the one a
  // step would work out.
  const Cache& cache() const { return cache_; }

  // One step of `k` at `sample_rate`, without oversampling, checks or output clamp.
  float kernel(FilterKind k, float x, float cutoff, float res, float drive, float sample_rate);

 private:
  friend class SvfLanes;
  Cache cache_;

  // `begin_cached` of the other cases.
  bool begin_cached_full(FilterKind k, float x, float cutoff, float res, float drive, float sr,
                         Pending& p);
  // `process_cached` of the other cases.
  float process_cached_full(FilterKind k, float x, float cutoff, float res, float drive, float sr);
  // The cache's state-variable settings of kind `k` for the bits of `res` and `drive`.
  void svf_settings(FilterKind k, float res, float drive);
  // Whether `k` is a state-variable kind in effect whose settings (cached here for the bits of
  // `res` and `drive`) leave the character stage off, so that `svf_direct` takes the step.
  bool direct_settings(FilterKind k, float res, float drive);
  // `process_cached` of a state-variable kind in effect whose settings are cached and leave the
  // character stage off.
  float svf_direct(FilterKind k, float x, float cutoff, float sr);
  // The values a step takes from its resonance and drive settings: `res` as given, `r` its
  // 0..1 form, the input gain, the character amount and the q and damping of the resonance.
  struct StepSettings {
    float res, r, gain, n, q, zeta;
  };
  // The Lpac coefficients of a cutoff, resonance and rate, and the products the step takes.
  struct LadderCoeffs {
    float g, k, p, hg, h1, h2, h3, d2, d3, d4, h12, h123, den, gd4, gg, out;
  };

  // `begin`'s drive settings for the steps taken four lanes at a time, of kind `k` at `rate`, of
  // the filters fs[j] of `lanes` with drive[j] (their caches brought to it, or with `out->drive`
  // read from there), and what `begin` puts in p[j] before the kernel: gives the input gains and
  // the character amounts, lane by filter, +0 in the other lanes.
  static void begin_drives(FilterState* const* fs, unsigned lanes, FilterKind k,
                           const float* cutoff, const float* drive, float rate, Pending* p,
                           const CallsOut* out, __m128& gain, __m128& n);
  // `c` null computes everything afresh.
  bool begin(Cache* c, FilterKind k, float x, float cutoff, float res, float drive, float sr,
             Pending& p);
  float run(Cache* c, FilterKind k, float x, float cutoff, float res, float drive, float sr);
  static StepSettings step_settings(Cache* c, float res, float drive);
  // The step of kind `k` on the driven input `xd`, before the character stage.
  float kernel_step(Cache* c, FilterKind k, float xd, float cutoff, const StepSettings& s,
                    float sr);
  // The character stage on a step's output `y` when the amount `n` is above 0; `repeat` as for
  // `DriveStage::process`.
  float character(float y, float xd, float n, FilterKind k, float cutoff, float sr,
                  bool repeat = false) {
    return n > 0.0f ? drive_state.process(y, xd, n, k, cutoff, sr, seed, repeat) : y;
  }
  static LadderCoeffs ladder_coeffs(Cache* c, float cutoff, float r, float sr);
  float lpac(const LadderCoeffs& lc, float x);
  float lpob(Cache* c, float x, float cutoff, float r, float sr);
  float lpms(Cache* c, float x, float cutoff, float r, float sr);
  float lppg(Cache* c, float x, float cutoff, float r, float sr);
};

// The largest output magnitude of the state-variable kinds.
inline constexpr float kSvfLimit = 64.0f;

// The kinds that run at twice the rate: they are nonlinear inside their loop.
inline bool oversampled(FilterKind k) {
  return k == FilterKind::Lpac || k == FilterKind::Lpob || k == FilterKind::Lpms ||
         k == FilterKind::Lppg;
}

// The largest output magnitude `process` gives for a kind.
inline float filter_limit(FilterKind kind) {
  if (oversampled(kind)) return 12.0f;
  if (kind == FilterKind::CmbPos || kind == FilterKind::CmbNeg) return 8.0f;
  return kSvfLimit;
}

// Lp24, Lp12, Hp24, Hp12, Bp12 and Nc12: the kinds made of state-variable steps alone.
inline bool svf_kind(FilterKind k) { return uint8_t(k) <= uint8_t(FilterKind::Nc12); }

[[gnu::always_inline]] inline float FilterState::svf_direct(FilterKind k, float x, float cutoff,
                                                            float sr) {
  Cache& c = cache_;
  const float xd = sat(c.svf_gain * x);
  float y;
  if (k == FilterKind::Lp24 || k == FilterKind::Hp24) {
    y = svf_pair(svf[0], svf[1], c.svf[0], c.svf[1], k == FilterKind::Lp24, xd, cutoff, c.svf_q1,
                 c.svf_q2, sr);
  } else {
    const SvfOut s = svf[0].process(xd, cutoff, c.svf_q, sr, c.svf[0]);
    y = k == FilterKind::Lp12   ? s.low
        : k == FilterKind::Hp12 ? s.high
        : k == FilterKind::Bp12 ? s.band
                                : s.notch;
  }
  if (!std::isfinite(y)) {
    reset();
    return 0.0f;
  }
  return clampf(y, -kSvfLimit, kSvfLimit);
}

[[gnu::always_inline]] inline bool FilterState::svf_settings_due(FilterKind k, float res,
                                                                 float drive) const {
  const Cache& c = cache_;
  return k == kind && svf_kind(k) &&
         !(c.svf_set && std::bit_cast<uint32_t>(res) == c.svf_res &&
           std::bit_cast<uint32_t>(drive) == c.svf_drive);
}

[[gnu::always_inline]] inline bool FilterState::direct_settings(FilterKind k, float res,
                                                                 float drive) {
  if (!(k == kind && svf_kind(k))) return false;
  if (svf_settings_due(k, res, drive)) svf_settings(k, res, drive);
  // The character stage has state of its own: it takes the whole step.
  return !(cache_.svf_n > 0.0f);
}

[[gnu::always_inline]] inline float FilterState::process_cached(FilterKind k, float x, float cutoff,
                                                                float res, float drive, float sr) {
  if (direct_settings(k, res, drive)) return svf_direct(k, x, cutoff, sr);
  return process_cached_full(k, x, cutoff, res, drive, sr);
}

[[gnu::always_inline]] inline bool FilterState::begin_cached(FilterKind k, float x, float cutoff,
                                                             float res, float drive, float sr,
                                                             Pending& p) {
  if (direct_settings(k, res, drive)) {
    p.y1 = svf_direct(k, x, cutoff, sr);
    return false;
  }
  return begin_cached_full(k, x, cutoff, res, drive, sr, p);
}

}  // namespace dobrix
