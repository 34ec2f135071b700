#pragma once

#include <atomic>

#include "framework/params/param_info.h"
#include "framework/params/smoother.h"

namespace varne {

// A parameter whose plain value is a double, with its description and smoother. The value is read
// and written from several threads (audio, editor, host) without a lock, one relaxed atomic cell.
// The smoother belongs to whoever holds the runtime (reset and the audio thread, never together).
class FloatParam {
 public:
  // Throws Panic when both bounds of the range are NaN.
  FloatParam(ParamInfo info, SmoothingStyle style, double time_ms);
  FloatParam(const FloatParam& other);
  FloatParam& operator=(const FloatParam& other);

  const ParamInfo& info() const { return info_; }
  Smoother& smoother() { return smoother_; }
  const Smoother& smoother() const { return smoother_; }

  double plain() const { return value_.load(std::memory_order_relaxed); }
  double normalized() const { return info_.range.normalize(plain()); }
  // Ignores a value that is not finite; clamps into the range. The smoother is not touched.
  void set_plain(double value);
  void set_normalized(double normalized) { set_plain(info_.range.denormalize(normalized)); }

  // The smaller and the larger bound of the range (a NaN bound yields to the other).
  double lo() const { return lo_; }
  double hi() const { return hi_; }

 private:
  ParamInfo info_;
  double lo_;
  double hi_;
  Smoother smoother_;
  std::atomic<double> value_;
};

}  // namespace varne
