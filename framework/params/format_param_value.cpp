/*
 * Turns a plain parameter value into display text, with the number format and suffix chosen by
 * unit and by the whole-number flag. Whole-number texts go through saturating integer rounding and
 * std::to_string, the others through printf with a fixed number of decimals. The two treat halves
 * differently: 2.5 shown whole is "3", while 0.125 to two decimals is "0.12".
 */
#include "framework/params/format_param_value.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace varne {

namespace {

// round(x) half away from zero, saturated into Int; NaN gives 0.
template <class Int>
Int rounded(double x) {
  if (std::isnan(x)) return 0;
  double r = round_half_away(x);
  constexpr auto lo = std::numeric_limits<Int>::min();
  constexpr auto hi = std::numeric_limits<Int>::max();
  // The bounds are tested before the cast, since casting an out-of-range double to an integer is
  // undefined. The 64-bit maximum becomes 2^63 as a double, one too many, so equality must return
  // hi as well.
  if (r <= static_cast<double>(lo)) return lo;
  if (r >= static_cast<double>(hi)) return hi;
  return static_cast<Int>(r);
}

// Exactly `decimals` digits after the point; printf rounds the exact binary value.
std::string fixed(double x, int decimals, const char* suffix) {
  // Room for the longest double: 309 digits before the point, plus sign, decimals and suffix.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f%s", decimals, x, suffix);
  return buf;
}

std::string whole(std::int64_t n, const char* suffix) { return std::to_string(n) + suffix; }

}  // namespace

std::string format_param_value(const ParamInfo& info, double x) {
  const bool stepped = info.stepped;
  const auto n = rounded<std::int64_t>(x);
  switch (info.unit) {
    case ParamUnit::None:
      return stepped ? whole(n, "") : fixed(x, 2, "");
    case ParamUnit::Decibels:
      return stepped ? whole(n, " dB") : fixed(x, 1, " dB");
    case ParamUnit::Hertz:
      // The unit is picked from the unrounded value, so 999.6 reads "1000 Hz", not "1.0 kHz".
      return x >= 1000.0 ? fixed(x / 1000.0, 1, " kHz") : fixed(x, 0, " Hz");
    case ParamUnit::Milliseconds:
      return stepped ? whole(n, " ms") : fixed(x, 1, " ms");
    case ParamUnit::Seconds:
      return x >= 1.0 ? fixed(x, 2, " s") : fixed(x * 1000.0, 0, " ms");
    case ParamUnit::Percent:
      return fixed(x * 100.0, 0, "%");
    case ParamUnit::Semitones:
      return stepped ? whole(n, " st") : fixed(x, 1, " st");
    case ParamUnit::Pan: {
      auto p = rounded<std::int32_t>(x * 100.0);
      if (p == 0) return "C";
      // Widened first: the negation of the smallest 32-bit value does not fit.
      return p > 0 ? whole(p, "R") : whole(-static_cast<std::int64_t>(p), "L");
    }
    case ParamUnit::Degrees:
      return stepped ? whole(n, "\u00B0") : fixed(x, 1, "\u00B0");
  }
  return fixed(x, 2, "");
}

}  // namespace varne
