#pragma once

// Small numeric helpers shared by every part of the engine. The engine must give the same result
// bit for bit on every machine, so it relies on IEEE semantics for NaN and infinity: fast-math
// would silently turn the NaN-aware helpers below into plain comparisons.

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__ == 1)
#error "the engine needs IEEE floating point: build it without -ffast-math and -ffinite-math-only"
#endif

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "instrument/core/patch.h"

namespace dobrix {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kTwoPi = 6.28318530717958647692f;

// The engine's random generator: a linear congruential step on a 32-bit state (wrapping). Every
// voice, LFO, noise, filter and struck model keeps its own.
struct Rng {
  uint32_t state = 1;

  constexpr void step() { state = state * 1664525u + 1013904223u; }
  // The value of the current state, 0 to 1.
  constexpr float u() const { return float(state >> 8) / 16777215.0f; }
  // The value of the current state, -1 to 1.
  constexpr float bipolar() const { return 2.0f * u() - 1.0f; }
  // Step, then read.
  constexpr float next_u() {
    step();
    return u();
  }
  constexpr float next_bipolar() {
    step();
    return bipolar();
  }

  bool operator==(const Rng&) const = default;
};

// Maximum and minimum that ignore a NaN operand. Two different numbers are compared inline; the
// library decides only ties (which zero) and NaN, so the bits are its own in every case.
inline float maxf(float a, float b) {
  if (a > b) return a;
  if (b > a) return b;
  return std::fmax(a, b);
}
inline float minf(float a, float b) {
  if (a < b) return a;
  if (b < a) return b;
  return std::fmin(a, b);
}

// Clamp that keeps a NaN as NaN (so that a fault shows rather than hides) and stays defined when
// lo > hi: the lower bound first, then the upper one wins.
inline float clampf(float x, float lo, float hi) {
  // Both comparisons are false for a NaN, which therefore passes through; written without a
  // separate NaN test so that it compiles to a branch-free max and min.
  const float y = x < lo ? lo : x;
  return y > hi ? hi : y;
}

// Float to integer without undefined behaviour: saturates at the type's range, NaN gives 0.
template <typename Int>
Int sat_cast(float x) {
  static_assert(std::is_integral_v<Int>);
  using L = std::numeric_limits<Int>;
  if (std::isnan(x)) return 0;
  // The float of max() may round up past it, hence >=; min() is 0 or a power of two, exact.
  if (x >= static_cast<float>(L::max())) return L::max();
  if (x <= static_cast<float>(L::min())) return L::min();
  return static_cast<Int>(x);
}

// v - trunc(v) without the library call (x86-64 has no rounding instruction before SSE4.1), quick
// where phase steps land (-1 to 2): the same bits for every float, checked over all 2^32 of
// them; -0 gives +0 either way.
inline float frac_near(float v) {
  if (v > -1.0f && v < 2.0f) return v >= 1.0f ? v - 1.0f : v + 0.0f;
  return v - std::trunc(v);
}

// Rounds halves away from zero (-0.5 gives -1, 2.5 gives 3): std::round without the library call
// below 2^23, where the truncation and the remainder are exact; the same bits for every float,
// checked over all 2^32 of them (signed zeros and NaN included).
inline float round_half_away(float x) {
  if (x > -8388608.0f && x < 8388608.0f) {
    const float t = float(int32_t(x));
    const float f = x - t;
    if (f >= 0.5f) return t + 1.0f;
    if (f <= -0.5f) return t - 1.0f;
    return std::copysign(t, x);
  }
  return std::round(x);
}

// Stored filter and follower states drop to 0 when tiny or not finite, so that a fault or a
// denormal tail never sticks in a feedback loop.
inline float flush(float v) { return (std::fabs(v) > 1e-15f && std::isfinite(v)) ? v : 0.0f; }

// The rational soft clip: odd, 1 at 3, applied after clamping to -3..3.
inline float sat(float x) {
  float y = clampf(x, -3.0f, 3.0f);
  float y2 = y * y;
  return y * (y2 + 27.0f) / (9.0f * y2 + 27.0f);
}

// Length of each note division in quarter notes, in declaration order of Division.
inline constexpr std::array<float, kDivisions> kDivisionQuarters = {
    0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 6.0f, 3.0f, 1.5f, 0.75f, 2.0f / 3.0f, 1.0f / 3.0f};

inline float division_quarters(Division d) {
  auto i = static_cast<std::size_t>(d);
  return i < kDivisionQuarters.size() ? kDivisionQuarters[i] : 1.0f;
}

}  // namespace dobrix
