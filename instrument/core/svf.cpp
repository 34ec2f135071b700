#include "instrument/core/svf.h"

#include <cmath>

#include "instrument/core/dsp_util.h"

namespace dobrix {

void svf_coeffs(SvfCoeffs& c, float fc, float qc, float sr) {
  c.fc = fc;
  c.qc = qc;
  c.sr = sr;
  const float g = std::tan(kPi * fc / sr);
  c.k = 1.0f / qc;
  c.a1 = 1.0f / (1.0f + g * (g + c.k));
  c.a2 = g * c.a1;
  c.a3 = g * c.a2;
}

SvfOut Svf::process(float x, float cutoff, float q, float sr) {
  SvfCoeffs fresh;
  return process(x, cutoff, q, sr, fresh);
}

}  // namespace dobrix
