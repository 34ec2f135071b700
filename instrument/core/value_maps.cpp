#include "instrument/core/value_maps.h"

#include <algorithm>

#include "instrument/core/engine_math.h"

namespace dobrix {

namespace {

const double kBase1000 = emath::pow_base(1000.0f);

}  // namespace

float rate_hz(float x) {
  // The table's entries are the curve's own values, so whole numbers take the curve too (an
  // LFO's moving rate asks this every sample). A NaN falls to the bottom of the range (the first
  // comparison fails), where the curve gives 0.05 as the table does. Within 0..1 the product
  // with the base lies well inside the power's clamp, and 0 gives exactly 1.
  const float q = x / 127.0f;
  return 0.05f * emath::pow_of_within(kBase1000, std::min(q > 0.0f ? q : 0.0f, 1.0f));
}

float sample_glide(float p, float a, float b) {
  return a + (b - a) * (1.0f - emath::pow(0.05f, std::clamp(p, 0.0f, 1.0f)));
}

}  // namespace dobrix
