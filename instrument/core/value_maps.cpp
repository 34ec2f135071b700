#include "instrument/core/value_maps.h"

#include <algorithm>
#include <cmath>

#include "instrument/core/engine_math.h"
#include "instrument/core/tables.h"

namespace dobrix {

float rate_hz(float x) {
  if (std::isnan(x)) return rate_hz_lut()[0];
  if (x >= 0.0f && x <= 127.0f && x == std::floor(x)) return rate_hz_lut()[std::size_t(x)];
  return 0.05f * emath::pow(1000.0f, std::clamp(x / 127.0f, 0.0f, 1.0f));
}

float sample_glide(float p, float a, float b) {
  return a + (b - a) * (1.0f - emath::pow(0.05f, std::clamp(p, 0.0f, 1.0f)));
}

}  // namespace dobrix
