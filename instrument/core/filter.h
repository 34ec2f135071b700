#pragma once

// One filter slot of a voice: twelve kinds behind one state, so that a change of kind never
// allocates. Every kind shares the input drive and, at high drive, the output character stage.

#include <array>
#include <cstdint>
#include <optional>

#include "instrument/core/comb.h"
#include "instrument/core/drive_stage.h"
#include "instrument/core/dsp_util.h"
#include "instrument/core/patch.h"
#include "instrument/core/svf.h"

namespace dobrix {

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
  // The same result, reusing `cache` where its inputs are unchanged.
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

  // One step of `k` at `sample_rate`, without oversampling, checks or output clamp.
  float kernel(FilterKind k, float x, float cutoff, float res, float drive, float sample_rate);

 private:
  Cache cache_;

  // `process_cached` of a state-variable kind that is the kind in effect, in one step.
  float svf_direct(FilterKind k, float x, float cutoff, float res, float drive, float sr);
  // `c` null computes everything afresh.
  float run(Cache* c, FilterKind k, float x, float cutoff, float res, float drive, float sr);
  float kernel_with(Cache* c, FilterKind k, float x, float cutoff, float res, float drive,
                    float sr);
  float lpac(Cache* c, float x, float cutoff, float r, float sr);
  float lpob(Cache* c, float x, float cutoff, float r, float sr);
  float lpms(Cache* c, float x, float cutoff, float r, float sr);
  float lppg(Cache* c, float x, float cutoff, float r, float sr);
};

// The largest output magnitude `process` gives for a kind.
float filter_limit(FilterKind kind);

}  // namespace dobrix
