#include "instrument/core/svf.h"

#include <cmath>

#include "instrument/core/dsp_util.h"

namespace dobrix {

Svf::Step Svf::step(float x, float a1, float a2, float a3) {
  const float m3 = x - ic2;
  const float m1 = a1 * ic1 + a2 * m3;
  const float m2 = ic2 + a2 * ic1 + a3 * m3;
  ic1 = flush(2.0f * m1 - ic1);
  ic2 = flush(2.0f * m2 - ic2);
  return {m1, m2};
}

SvfOut Svf::process(float x, float cutoff, float q, float sr) {
  const float fmax = 0.45f * sr;
  const float fc = clampf(cutoff, 15.0f, fmax);
  const float qc = clampf(q, 0.5f, 500.0f);
  const float g = std::tan(kPi * fc / sr);
  const float k = 1.0f / qc;
  const float a1 = 1.0f / (1.0f + g * (g + k));
  const float a2 = g * a1;
  const float a3 = g * a2;
  const Step s = step(x, a1, a2, a3);
  const float notch = x - k * s.band;
  return {s.low, notch - s.low, s.band, notch};
}

}  // namespace dobrix
