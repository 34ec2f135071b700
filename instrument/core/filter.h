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

  // One step of `k` at `sample_rate`, without oversampling, checks or output clamp.
  float kernel(FilterKind k, float x, float cutoff, float res, float drive, float sample_rate);

 private:
  float lpac(float x, float cutoff, float r, float sr);
  float lpob(float x, float cutoff, float r, float sr);
  float lpms(float x, float cutoff, float r, float sr);
  float lppg(float x, float cutoff, float r, float sr);
};

// The largest output magnitude `process` gives for a kind.
float filter_limit(FilterKind kind);

}  // namespace dobrix
