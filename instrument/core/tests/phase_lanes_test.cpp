#include "instrument/core/phase_lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/osc.h"

namespace dobrix {
namespace {

uint32_t phase_bits(float x) { return std::bit_cast<uint32_t>(x); }

// Every pair of awkward phases and increments within the lanes' range, turned through the lanes
// so that neighbours take other branches: each lane has the bits of the scalar step.
void expect_skips_scalar() {
  const float below_one = std::bit_cast<float>(phase_bits(1.0f) - 1);
  const std::vector<float> phases = {0.0f,  -0.0f,  FLT_TRUE_MIN, 1e-39f,    FLT_MIN,
                                     0.25f, 0.5f,   0.75f,        below_one, 1.0f,
                                     0.3f,  0.999f, 1.0e-7f,      0.5000001f};
  const std::vector<float> incs = {0.0f,   -0.0f,   FLT_TRUE_MIN, -FLT_TRUE_MIN, 1e-39f, -1e-39f,
                                   0.5f,   -0.5f,   0.25f,        -0.25f,        1e-7f,  -1e-7f,
                                   0.001f, -0.001f, 0.4999999f,   -0.3f};
  for (float t : phases) {
    for (std::size_t start = 0; start < incs.size(); ++start) {
      alignas(16) float inc[4];
      alignas(16) float out[4];
      for (std::size_t j = 0; j < 4; ++j) inc[j] = incs[(start + 3 * j) % incs.size()];
      _mm_store_ps(out, skip_sines4(_mm_set1_ps(t), _mm_load_ps(inc)));
      for (std::size_t j = 0; j < 4; ++j) {
        ASSERT_TRUE(skips_in_lanes(t, inc[j]));
        OscState osc;
        osc.phase = t;
        osc.skip_sine(inc[j]);
        EXPECT_EQ(phase_bits(out[j]), phase_bits(osc.phase)) << t << " + " << inc[j];
      }
    }
  }
  // A long chain of steps, as the owed steps of an unheard sine take them.
  __m128 t4 = _mm_setr_ps(0.0f, 0.9f, below_one, 0.5f);
  const __m128 inc4 = _mm_setr_ps(0.013f, -0.37f, 0.4999f, -0.0f);
  OscState osc[4];
  for (std::size_t j = 0; j < 4; ++j) {
    alignas(16) float t[4];
    _mm_store_ps(t, t4);
    osc[j].phase = t[j];
  }
  for (int n = 0; n < 5000; ++n) {
    t4 = skip_sines4(t4, inc4);
    alignas(16) float inc[4];
    _mm_store_ps(inc, inc4);
    for (std::size_t j = 0; j < 4; ++j) osc[j].skip_sine(inc[j]);
  }
  alignas(16) float t[4];
  _mm_store_ps(t, t4);
  for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(phase_bits(t[j]), phase_bits(osc[j].phase)) << j;
}

TEST(PhaseLanes, SineStepsGiveTheScalarBits) {
  expect_skips_scalar();
  varne::DenormalGuard flush;
  expect_skips_scalar();
}

// OscState::sines of awkward phases and shapes, four phases to a call with neighbours in other
// quarter turns: each lane has the bits of OscState::sine.
void expect_sines_scalar() {
  const float below_one = std::bit_cast<float>(phase_bits(1.0f) - 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> phases = {0.0f,      -0.0f, FLT_TRUE_MIN, 1e-39f, FLT_MIN, 0.25f,
                                     0.5f,      0.75f, below_one,    1.0f,   0.3f,    0.999f,
                                     1.0e-7f,   -0.3f, 0.5000001f,   0.125f, nan,     inf,
                                     -inf,      2.5f,  1e6f,         0.6f,   0.01f,   0.4f};
  const std::vector<float> shapes = {0.0f, -0.0f, 1e-39f, 30.0f, 63.5f, 127.0f, 200.0f, -5.0f,
                                     nan,  inf,   -inf};
  for (float shape : shapes) {
    for (std::size_t start = 0; start < phases.size(); ++start) {
      alignas(16) float t[4];
      alignas(16) float out[4];
      for (std::size_t j = 0; j < 4; ++j) t[j] = phases[(start + 5 * j) % phases.size()];
      _mm_store_ps(out, OscState::sines(_mm_load_ps(t), shape));
      for (std::size_t j = 0; j < 4; ++j)
        EXPECT_EQ(phase_bits(out[j]), phase_bits(OscState::sine(t[j], shape)))
            << "sine(" << t[j] << ", " << shape << ")";
    }
  }
}

TEST(PhaseLanes, SinesGiveTheScalarBits) {
  expect_sines_scalar();
  varne::DenormalGuard flush;
  expect_sines_scalar();
}

// OscState::tris of awkward phases within 0..1 and increments, four to a call with neighbours
// on other slopes and near other corners (some calls near none): each lane has the bits of
// OscState::tri, for shapes that move the peak to either end.
void expect_tris_scalar() {
  const float below_one = std::bit_cast<float>(phase_bits(1.0f) - 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> phases = {
      0.0f,   -0.0f,      FLT_TRUE_MIN, 1e-39f,     FLT_MIN, 1e-7f,      5e-7f,
      0.001f, 0.0129f,    0.013f,       0.0131f,    0.05f,   0.0499999f, 0.06f,
      0.25f,  0.4999999f, 0.5f,         0.5000001f, 0.49f,   0.51f,      0.75f,
      0.987f, 0.99f,      0.999f,       below_one,  1.0f,    0.3f,       0.62f};
  const std::vector<float> incs = {
      0.0f,  -0.0f,  FLT_TRUE_MIN, -FLT_TRUE_MIN, 1e-39f,  1e-7f, -1e-7f, 1e-6f, 0.013f, -0.013f,
      0.45f, -0.45f, 0.5f,         0.7f,          0.0021f, -0.2f, nan,    inf,   -inf,   0.01f};
  const std::vector<float> shapes = {0.0f, 40.0f, 127.0f, 200.0f, -0.0f, nan};
  for (float shape : shapes) {
    for (std::size_t a = 0; a < phases.size(); ++a) {
      for (std::size_t b = 0; b < incs.size(); ++b) {
        alignas(16) float t[4];
        alignas(16) float inc[4];
        alignas(16) float out[4];
        for (std::size_t j = 0; j < 4; ++j) {
          t[j] = phases[(a + 5 * j) % phases.size()];
          inc[j] = incs[(b + 3 * j) % incs.size()];
        }
        _mm_store_ps(out, OscState::tris(_mm_load_ps(t), _mm_load_ps(inc), shape));
        for (std::size_t j = 0; j < 4; ++j)
          ASSERT_EQ(phase_bits(out[j]), phase_bits(OscState::tri(t[j], inc[j], shape)))
              << "tri(" << t[j] << ", " << inc[j] << ", " << shape << ")";
      }
    }
  }
}

TEST(PhaseLanes, TrianglesGiveTheScalarBits) {
  expect_tris_scalar();
  varne::DenormalGuard flush;
  expect_tris_scalar();
}

}  // namespace
}  // namespace dobrix
