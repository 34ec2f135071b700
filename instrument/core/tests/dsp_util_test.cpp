/*
 * Checks the scalar float helpers at the inputs where they could go wrong: NaN, infinities, signed
 * zeros, ties and the ends of integer ranges. Tables of hand-worked results cover most helpers,
 * while the fraction, minimum and maximum are compared with the C library by bit pattern, since ==
 * neither separates -0 from 0 nor matches NaN with NaN. The tests share no data and can run in any
 * order.
 */
#include "instrument/core/dsp_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/tests/special_floats.h"

namespace dobrix {
namespace {

using testing::kNan;
using testing::kInf;

TEST(DspUtil, NanAwareMinMaxAndClamp) {
  // Both operand orders matter: a plain `a > b ? a : b` returns b whenever either is NaN, so one
  // order alone would pass.
  EXPECT_EQ(maxf(1.0f, kNan), 1.0f);
  EXPECT_EQ(maxf(kNan, 1.0f), 1.0f);
  EXPECT_EQ(minf(kNan, -2.0f), -2.0f);
  // NaN must come through here, so the clamp cannot be built from minf and maxf, which would turn
  // it into a bound.
  EXPECT_TRUE(std::isnan(clampf(kNan, 0.0f, 1.0f)));

  struct Case {
    float x, lo, hi, expected;
  };
  const Case cases[] = {
      {5.0f, 10.0f, 0.0f, 0.0f},  // inverted bounds: the upper one wins
      {-1.0f, 0.0f, 1.0f, 0.0f}, {2.0f, 0.0f, 1.0f, 1.0f},    {0.25f, 0.0f, 1.0f, 0.25f},
      {kInf, -3.0f, 3.0f, 3.0f}, {-kInf, -3.0f, 3.0f, -3.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clampf(c.x, c.lo, c.hi), c.expected) << c.x << " in " << c.lo << ".." << c.hi;
  }
}

TEST(DspUtil, SaturatingCastAndRounding) {
  struct Case {
    float x;
    int32_t expected;
  };
  // The int32_t maximum has no float of its own and rounds to 2147483648.0f, one past the range,
  // so that value must saturate too. In-range values truncate toward zero.
  const Case cases[] = {
      {kNan, 0},
      {1e20f, std::numeric_limits<int32_t>::max()},
      {-1e20f, std::numeric_limits<int32_t>::min()},
      {2147483648.0f, std::numeric_limits<int32_t>::max()},
      {-2147483648.0f, std::numeric_limits<int32_t>::min()},
      {kInf, std::numeric_limits<int32_t>::max()},
      {-7.9f, -7},
      {126.5f, 126},
  };
  for (const Case& c : cases) EXPECT_EQ(sat_cast<int32_t>(c.x), c.expected) << c.x;

  EXPECT_EQ(sat_cast<uint32_t>(-5.0f), 0u);
  EXPECT_EQ(sat_cast<uint32_t>(5e9f), std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(sat_cast<uint8_t>(300.0f), 255);
  EXPECT_EQ(sat_cast<uint8_t>(254.9f), 254);

  struct Round {
    float x, expected;
  };
  const Round rounds[] = {
      {-0.5f, -1.0f}, {2.5f, 3.0f}, {0.5f, 1.0f}, {-2.5f, -3.0f}, {1.49f, 1.0f}};
  for (const Round& r : rounds) EXPECT_EQ(round_half_away(r.x), r.expected) << r.x;
}

TEST(DspUtil, FracNearMatchesTheLibraryBitForBit) {
  // The edges of the quick range, signed zeros, NaN; then a walk over the bit patterns of every
  // exponent (counted in 64 bits, so that it ends at the top instead of wrapping round).
  std::vector<float> xs = {0.0f,         -0.0f,  1.0f,  -1.0f,      2.0f,      1.99999988f,
                           -0.99999994f, 0.5f,   -0.5f, 1.5f,       kNan,      kInf,
                           -kInf,        1e-45f, 3e38f, 8388609.0f, 1.0000001f};
  // The odd step varies the low mantissa bits as well, with about 519 samples per exponent.
  for (uint64_t b = 0; b <= 0xFFFFFFFFu; b += 0x3F1Fu) {
    const uint32_t pattern = uint32_t(b);
    float x;
    std::memcpy(&x, &pattern, sizeof x);
    xs.push_back(x);
  }
  for (float x : xs) {
    const float a = frac_near(x);
    // Whole numbers and -0 give +0 here, and infinities give NaN through inf - inf.
    const float e = x - std::trunc(x);
    EXPECT_EQ(std::memcmp(&a, &e, sizeof a), 0) << x;
  }
}

TEST(DspUtil, MinMaxMatchTheLibraryBitForBit) {
  // Signed zeros, both NaN kinds with payloads, infinities, equal values; then pairs from a walk
  // over the bit patterns (counted in 64 bits, as above), each with its neighbours.
  std::vector<uint32_t> bits = {0x00000000u, 0x80000000u, 0x7FC00000u, 0xFFC00000u, 0x7FC00123u,
                                0x7F800001u, 0xFF812345u, 0x7F800000u, 0xFF800000u, 0x3F800000u,
                                0xBF800000u, 0x00000001u, 0x80000001u, 0x7F7FFFFFu};
  for (uint64_t b = 0; b <= 0xFFFFFFFFu; b += 0x1F3A7u) bits.push_back(uint32_t(b));
  const auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  for (std::size_t i = 0; i < bits.size(); ++i) {
    // The 14 hand-picked patterns meet the whole list, later ones only themselves and their
    // neighbours; keep 14 equal to the length of the initial list.
    for (std::size_t j = (i < 14 ? 0 : i - 1); j < (i < 14 ? bits.size() : i + 2); ++j) {
      if (j >= bits.size()) break;
      float a;
      float b;
      std::memcpy(&a, &bits[i], sizeof a);
      std::memcpy(&b, &bits[j], sizeof b);
      EXPECT_TRUE(same(maxf(a, b), std::fmax(a, b))) << std::hex << bits[i] << " " << bits[j];
      EXPECT_TRUE(same(minf(a, b), std::fmin(a, b))) << std::hex << bits[i] << " " << bits[j];
    }
  }
}

TEST(DspUtil, SatAndFlush) {
  // 0.465812 equals x(27 + x²)/(27 + 9x²) at 0.5; tanh would give 0.462117, outside the tolerance.
  EXPECT_NEAR(sat(0.5f), 0.465812f, 1e-6f);
  EXPECT_EQ(sat(3.0f), 1.0f);
  EXPECT_EQ(sat(100.0f), 1.0f);
  EXPECT_EQ(sat(-100.0f), -1.0f);
  EXPECT_EQ(sat(0.0f), 0.0f);

  struct Case {
    float v, expected;
  };
  // The cut lies by magnitude from 1e-15 to below 2e-15.
  const Case cases[] = {{1e-16f, 0.0f}, {-1e-15f, 0.0f}, {2e-15f, 2e-15f},
                        {kNan, 0.0f},   {-kInf, 0.0f},   {0.5f, 0.5f}};
  for (const Case& c : cases) EXPECT_EQ(flush(c.v), c.expected) << c.v;
}

TEST(DspUtil, RandomGenerator) {
  Rng rng{1};
  EXPECT_FLOAT_EQ(rng.next_u(), 0.2364555f);
  EXPECT_EQ(rng.state, 1015568748u);
  // bipolar reads the current state without stepping, hence the same 0.2364555.
  EXPECT_FLOAT_EQ(rng.bipolar(), 2.0f * 0.2364555f - 1.0f);

  // Wrapping arithmetic from the top of the range.
  Rng top{0xFFFFFFFFu};
  top.step();
  // The start equals -1 modulo 2^32, so the result is 1013904223 - 1664525 = 1012239698.
  EXPECT_EQ(top.state, uint32_t(0xFFFFFFFFu * 1664525u + 1013904223u));
}

TEST(DspUtil, DivisionLengths) {
  EXPECT_EQ(division_quarters(Division::N1_16), 0.25f);
  EXPECT_EQ(division_quarters(Division::N4_1), 16.0f);
  EXPECT_EQ(division_quarters(Division::N3_2), 6.0f);
  EXPECT_EQ(division_quarters(Division::N1_4d), 1.5f);
  EXPECT_EQ(division_quarters(Division::N1_8t), 1.0f / 3.0f);
}

TEST(DspUtil, FlushDenormalsGuardSetsAndRestores) {
  // volatile keeps the products at run time, under the current floating-point mode.
  volatile float tiny = 1e-38f;
  {
    varne::DenormalGuard guard;
    volatile float d = tiny * 0.01f;  // a denormal without the guard
    EXPECT_EQ(d, 0.0f);
  }
  // About 1e-40 survives only if leaving the scope restored the mode.
  volatile float d = tiny * 0.01f;
  EXPECT_NE(d, 0.0f);
}

}  // namespace
}  // namespace dobrix
