/*
 * Computes the filter's coefficients from already clamped inputs; the tangent is the costly part,
 * so two stages at one cutoff share it.
 */
#include "instrument/core/svf.h"

#include <cmath>

#include "instrument/core/dsp_util.h"
#include "instrument/core/engine_math.h"

namespace dobrix {

namespace {

// The coefficients from the warped cutoff g = tan(pi fc / sr).
void svf_coeffs_from(SvfCoeffs& c, float fc, float qc, float sr, float g) {
  c.fc = fc;
  c.qc = qc;
  c.sr = sr;
  c.k = 1.0f / qc;
  c.a1 = 1.0f / (1.0f + g * (g + c.k));
  c.a2 = g * c.a1;
  c.a3 = g * c.a2;
}

}  // namespace

void svf_coeffs(SvfCoeffs& c, float fc, float qc, float sr) {
  svf_coeffs_from(c, fc, qc, sr, emath::tan(kPi * fc / sr));
}

void svf_coeffs_pair(SvfCoeffs& c1, SvfCoeffs& c2, float fc, float qc1, float qc2, float sr) {
  const float g = emath::tan(kPi * fc / sr);
  svf_coeffs_from(c1, fc, qc1, sr, g);
  svf_coeffs_from(c2, fc, qc2, sr, g);
}

// The new cache holds -1 for its inputs, which no clamped cutoff or q can equal, so the
// coefficients are computed on each call.
SvfOut Svf::process(float x, float cutoff, float q, float sr) {
  SvfCoeffs fresh;
  return process(x, cutoff, q, sr, fresh);
}

}  // namespace dobrix
