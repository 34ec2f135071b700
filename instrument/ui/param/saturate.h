#pragma once

// Conversions from a 64-bit float to an integer that are defined for every input. A plain cast
// of a value outside the target range (or of NaN) is undefined behaviour, and host values can be
// anything.

#include <cstdint>
#include <limits>

namespace dobrix {

// The value truncated toward zero, held to the 32-bit signed range; NaN gives 0.
constexpr int32_t saturate_i32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

// The value truncated toward zero as an index; negative values and NaN give 0, values past the
// 64-bit range its largest value.
constexpr uint64_t saturate_index(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return uint64_t(v);
}

}  // namespace dobrix
