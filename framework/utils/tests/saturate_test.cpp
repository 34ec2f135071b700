/*
 * Checks that saturate_cast gives a defined integer for any double: the fraction is dropped toward
 * zero, values out of range become the nearest limit, and NaN becomes 0.
 */
#include "framework/utils/saturate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace varne {
namespace {

TEST(Saturate, EveryDoubleHasAnInteger) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in;
    std::int64_t i64;
    std::int32_t i32;
    std::uint8_t u8;
  };
  constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
  constexpr std::int32_t max32 = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t min32 = std::numeric_limits<std::int32_t>::min();
  // Just below 2^63 doubles are 1024 apart. 9223372036854775808.0 is one more than max64 and so is
  // clamped, while the next double down, 9223372036854774784.0, converts exactly. For 32 bits,
  // -2147483649.0 is one below min32.
  const Case cases[] = {
      {std::nan(""), 0, 0, 0},
      {inf, max64, max32, 255},
      {-inf, min64, min32, 0},
      {3.99, 3, 3, 3},
      {-3.99, -3, -3, 0},
      {9.3e18, max64, max32, 255},
      {9223372036854775808.0, max64, max32, 255},
      {9223372036854774784.0, 9223372036854774784LL, max32, 255},
      {2147483647.5, 2147483647, max32, 255},
      {-2147483649.0, -2147483649LL, min32, 0},
      {255.9, 255, 255, 255},
      {256.0, 256, 256, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(saturate_cast<std::int64_t>(c.in), c.i64) << c.in;
    EXPECT_EQ(saturate_cast<std::int32_t>(c.in), c.i32) << c.in;
    EXPECT_EQ(saturate_cast<std::uint8_t>(c.in), c.u8) << c.in;
  }
}

}  // namespace
}  // namespace varne
