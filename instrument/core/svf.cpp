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

namespace {

void compute(SvfCoeffs& c, float fc, float qc, float sr) {
  c.fc = fc;
  c.qc = qc;
  c.sr = sr;
  const float g = std::tan(kPi * fc / sr);
  c.k = 1.0f / qc;
  c.a1 = 1.0f / (1.0f + g * (g + c.k));
  c.a2 = g * c.a1;
  c.a3 = g * c.a2;
}

}  // namespace

SvfOut Svf::process(float x, float cutoff, float q, float sr) {
  SvfCoeffs fresh;
  return process(x, cutoff, q, sr, fresh);
}

SvfOut Svf::process(float x, float cutoff, float q, float sr, SvfCoeffs& c) {
  const float fmax = 0.45f * sr;
  const float fc = clampf(cutoff, 15.0f, fmax);
  const float qc = clampf(q, 0.5f, 500.0f);
  if (!(fc == c.fc && qc == c.qc && sr == c.sr)) compute(c, fc, qc, sr);
  const Step s = step(x, c.a1, c.a2, c.a3);
  const float notch = x - c.k * s.band;
  return {s.low, notch - s.low, s.band, notch};
}

}  // namespace dobrix
