#pragma once

// Host values converted to integers: a plain cast of a value outside the target's range, or of
// NaN, is undefined behaviour, and a host can hand over anything.

#include <concepts>
#include <limits>

namespace varne {

// The value truncated toward zero and held to the integer type's range; NaN gives 0.
template <std::integral Int>
constexpr Int saturate_cast(double v) {
  if (!(v == v)) return 0;
  // Both limits are powers of two (or zero) and so exact as doubles; the upper one is the first
  // value past the range.
  constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double past = static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
  if (v >= past) return std::numeric_limits<Int>::max();
  if (v <= lowest) return std::numeric_limits<Int>::min();
  return static_cast<Int>(v);
}

}  // namespace varne
