#pragma once

// The trapezoidal (topology-preserving) state-variable filter: stable under fast cutoff changes,
// four responses from one pair of states.

#include "instrument/core/dsp_util.h"

namespace dobrix {

struct SvfOut {
  float low = 0.0f;
  float high = 0.0f;
  float band = 0.0f;
  float notch = 0.0f;
};

// Coefficients of one state-variable step and the exact inputs they were computed from, so that a
// caller can skip the tangent while the cutoff, q and rate stay the same to the bit.
struct SvfCoeffs {
  float fc = -1.0f;
  float qc = -1.0f;
  float sr = -1.0f;
  float k = 0.0f;
  float a1 = 0.0f;
  float a2 = 0.0f;
  float a3 = 0.0f;
};

struct Svf {
  float ic1 = 0.0f;
  float ic2 = 0.0f;

  // One sample at `cutoff` hertz (15 to 0.45 × sample_rate) and `q` (0.5 to 500).
  SvfOut process(float x, float cutoff, float q, float sample_rate);
  // The same, taking the coefficients from `cache` when their inputs are unchanged.
  SvfOut process(float x, float cutoff, float q, float sample_rate, SvfCoeffs& cache);

  // The state update with given coefficients a1 = 1/(1 + g(g + k)), a2 = g a1, a3 = g a2;
  // returns the band-pass (m1) and low-pass (m2) values.
  struct Step {
    float band;
    float low;
  };
  Step step(float x, float a1, float a2, float a3);

  bool operator==(const Svf&) const = default;
};

// The step and the cached form are defined here so that the filters' per-sample calls inline
// them.
[[gnu::always_inline]] inline Svf::Step Svf::step(float x, float a1, float a2, float a3) {
  const float m3 = x - ic2;
  const float m1 = a1 * ic1 + a2 * m3;
  const float m2 = ic2 + a2 * ic1 + a3 * m3;
  ic1 = flush(2.0f * m1 - ic1);
  ic2 = flush(2.0f * m2 - ic2);
  return {m1, m2};
}

// The four responses of a step `s` with input `x` and damping `k` (1/q).
[[gnu::always_inline]] inline SvfOut svf_responses(float x, float k, Svf::Step s) {
  const float notch = x - k * s.band;
  return {s.low, notch - s.low, s.band, notch};
}

// The coefficients for a clamped cutoff `fc` and q `qc` at rate `sr`.
void svf_coeffs(SvfCoeffs& c, float fc, float qc, float sr);
// The coefficients of two stages at one cutoff and rate, each with its own q: the same values
// as `svf_coeffs` gives each, with the tangent computed once.
void svf_coeffs_pair(SvfCoeffs& c1, SvfCoeffs& c2, float fc, float qc1, float qc2, float sr);

// Makes `c` the coefficients of a step at `cutoff` and `q`, clamped as the step clamps them.
[[gnu::always_inline]] inline void svf_ready(SvfCoeffs& c, float cutoff, float q, float sr) {
  const float fmax = 0.45f * sr;
  const float fc = clampf(cutoff, 15.0f, fmax);
  const float qc = clampf(q, 0.5f, 500.0f);
  if (!(fc == c.fc && qc == c.qc && sr == c.sr)) svf_coeffs(c, fc, qc, sr);
}

[[gnu::always_inline]] inline SvfOut Svf::process(float x, float cutoff, float q, float sr,
                                                  SvfCoeffs& c) {
  svf_ready(c, cutoff, q, sr);
  return svf_responses(x, c.k, step(x, c.a1, c.a2, c.a3));
}

// `svf_ready` of the two stages of `svf_pair`.
[[gnu::always_inline]] inline void svf_pair_ready(SvfCoeffs& c1, SvfCoeffs& c2, float cutoff,
                                                  float q1, float q2, float sr) {
  const float fc = clampf(cutoff, 15.0f, 0.45f * sr);
  const float qc1 = clampf(q1, 0.5f, 500.0f);
  const float qc2 = clampf(q2, 0.5f, 500.0f);
  if (!(fc == c1.fc && qc1 == c1.qc && sr == c1.sr && fc == c2.fc && qc2 == c2.qc &&
        sr == c2.sr))
    svf_coeffs_pair(c1, c2, fc, qc1, qc2, sr);
}

// Two stages in series at one cutoff and rate, each the cached form of `Svf::process`: the first
// takes x with q1, the second the first's low-pass (`low`) or high-pass with q2; gives the
// second's low-pass or high-pass. A moving cutoff takes one tangent for the two.
[[gnu::always_inline]] inline float svf_pair(Svf& s1, Svf& s2, SvfCoeffs& c1, SvfCoeffs& c2,
                                             bool low, float x, float cutoff, float q1, float q2,
                                             float sr) {
  svf_pair_ready(c1, c2, cutoff, q1, q2, sr);
  const Svf::Step a = s1.step(x, c1.a1, c1.a2, c1.a3);
  const float x2 = low ? a.low : svf_responses(x, c1.k, a).high;
  const Svf::Step b = s2.step(x2, c2.a1, c2.a2, c2.a3);
  return low ? b.low : svf_responses(x2, c2.k, b).high;
}

}  // namespace dobrix
