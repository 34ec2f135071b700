#pragma once

// The trapezoidal (topology-preserving) state-variable filter: stable under fast cutoff changes,
// four responses from one pair of states.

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

}  // namespace dobrix
