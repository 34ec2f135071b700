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

struct Svf {
  float ic1 = 0.0f;
  float ic2 = 0.0f;

  // One sample at `cutoff` hertz (15 to 0.45 × sample_rate) and `q` (0.5 to 500).
  SvfOut process(float x, float cutoff, float q, float sample_rate);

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
