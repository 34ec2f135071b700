#include "instrument/core/filter_lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/engine_math.h"
#include "instrument/core/tests/special_floats.h"

namespace dobrix {
namespace {

using testing::kInf;
using testing::kNan;

uint32_t lane_bits(float x) { return std::bit_cast<uint32_t>(x); }

// Awkward tangent arguments: both zeros, subnormals, the ends of the float range, NaN, the
// neighbourhood of pi/2, and the arguments a cutoff gives (pi fc / sr up to 0.45 pi).
const std::vector<float> kTanInputs = {
    0.0f, -0.0f, FLT_TRUE_MIN, -FLT_TRUE_MIN, 1e-39f, FLT_MIN, kNan, -kNan, kInf, -kInf, FLT_MAX,
    -FLT_MAX, 1.5707963f, 1.5707964f, -1.5707964f, 1e7f, 3.0e-4f, 0.0013f, 0.3f, 0.785398f,
    1.2f, 1.4137167f, -0.5f, 100.0f};

// Each moved lane takes the scalar tangent's bits, the others keep theirs; every mask, with the
// inputs turned through the lanes so that each lane meets each input beside others.
void expect_tan_lanes_scalar() {
  const std::size_t n = kTanInputs.size();
  for (std::size_t start = 0; start < n; ++start) {
    for (int moved = 0; moved < 16; ++moved) {
      alignas(16) float v[4];
      float in[4];
      for (std::size_t j = 0; j < 4; ++j) in[j] = v[j] = kTanInputs[(start + 5 * j) % n];
      SvfLanes::tan_lanes(moved, v);
      for (std::size_t j = 0; j < 4; ++j) {
        const float want = (moved & (1 << j)) ? emath::tan(in[j]) : in[j];
        EXPECT_EQ(lane_bits(v[j]), lane_bits(want)) << "lane " << j << " mask " << moved << " of " << in[j];
      }
    }
  }
}

TEST(FilterLanes, TangentLanesGiveTheScalarBits) {
  expect_tan_lanes_scalar();
  varne::DenormalGuard flush;
  expect_tan_lanes_scalar();
}

}  // namespace
}  // namespace dobrix
