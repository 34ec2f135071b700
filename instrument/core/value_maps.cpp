#include "instrument/core/value_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "instrument/core/engine_math.h"
#include "instrument/core/tables.h"

namespace dobrix {

namespace {

const double kBase1000 = emath::pow_base(1000.0f);

}  // namespace

float rate_hz(float x) {
  if (std::isnan(x)) return rate_hz_lut()[0];
  // In 0..127 the truncation is the floor (an LFO's moving rate asks this every sample, and
  // floor is a library call here).
  if (x >= 0.0f && x <= 127.0f && x == float(int32_t(x))) return rate_hz_lut()[std::size_t(x)];
  return 0.05f * emath::pow_of(kBase1000, std::clamp(x / 127.0f, 0.0f, 1.0f));
}

float sample_glide(float p, float a, float b) {
  return a + (b - a) * (1.0f - emath::pow(0.05f, std::clamp(p, 0.0f, 1.0f)));
}

}  // namespace dobrix
