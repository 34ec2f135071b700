#pragma once

#include <cstdint>
#include <limits>

namespace varne {

enum class SmoothingStyle : std::uint8_t {
  None = 0,
  Linear = 1,
  Exponential = 2,
  // Exponential, chosen for parameters with a logarithmic range.
  Logarithmic = 3,
};

// Glides a parameter's value towards its target, one coefficient step per sample.
struct Smoother {
  static constexpr double kDefaultSampleRate = 44100.0;

  Smoother(SmoothingStyle style, double time_ms, double start);

  // Recomputes the per-sample coefficient for `rate` and drops any target.
  void set_sample_rate(double rate);
  // Jumps to `value` and drops any target.
  void snap(double value);
  bool has_target() const { return target == target; }  // NaN marks no target

  SmoothingStyle style;
  double time_ms;
  double current;
  double coefficient = 1.0;
  double sample_rate = kDefaultSampleRate;
  std::uint64_t reserved = 0;
  double target = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace varne
