/*
 * Keeps a parameter's value finite and inside its ordered bounds. The constructor derives the
 * bounds and a start value from the description, and set_plain applies the same limits to later
 * writes.
 */
#include "framework/params/float_param.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/utils/panic.h"

namespace varne {

namespace {

struct Bounds {
  double lo;
  double hi;
};

Bounds bounds_of(const ParamInfo& info) {
  double a = info.range.min();
  double b = info.range.max();
  if (std::isnan(a) && std::isnan(b)) {
    throw Panic("parameter " + std::to_string(info.id) + " '" + info.name +
                "' has a range whose bounds are both NaN");
  }
  // A single NaN bound takes the other's value, so NaN and 1 give the range 1 to 1.
  if (std::isnan(a)) a = b;
  if (std::isnan(b)) b = a;
  return {std::min(a, b), std::max(a, b)};
}

double start_value(const ParamInfo& info, Bounds bounds) {
  if (!std::isfinite(info.default_value)) return bounds.lo;
  return std::clamp(info.default_value, bounds.lo, bounds.hi);
}

}  // namespace

// Members initialise in declaration order, and each step here reads earlier ones: bounds from
// info_, smoother from bounds, value from smoother.
FloatParam::FloatParam(ParamInfo info, SmoothingStyle style, double time_ms)
    : info_(std::move(info)),
      lo_(bounds_of(info_).lo),
      hi_(bounds_of(info_).hi),
      smoother_(style, time_ms, start_value(info_, {lo_, hi_})),
      value_(smoother_.current) {}

FloatParam::FloatParam(const FloatParam& other)
    : info_(other.info_),
      lo_(other.lo_),
      hi_(other.hi_),
      smoother_(other.smoother_),
      value_(other.plain()) {}

FloatParam& FloatParam::operator=(const FloatParam& other) {
  info_ = other.info_;
  lo_ = other.lo_;
  hi_ = other.hi_;
  smoother_ = other.smoother_;
  value_.store(other.plain(), std::memory_order_relaxed);
  return *this;
}

void FloatParam::set_plain(double value) {
  // Needed before the clamp, which would let NaN through.
  if (!std::isfinite(value)) return;
  value_.store(std::clamp(value, lo_, hi_), std::memory_order_relaxed);
}

}  // namespace varne
