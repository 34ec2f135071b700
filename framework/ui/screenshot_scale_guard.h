#pragma once

#include <cmath>

#include "framework/ui/gui/backing_scale.h"

namespace varne {

// Holds the process-wide screenshot scale for one screenshot: set on creation (a scale that is
// not finite and positive clears it) and cleared again when the guard ends, however the
// screenshot ends.
class ScreenshotScaleGuard {
 public:
  [[nodiscard]] static ScreenshotScaleGuard set(double scale) { return ScreenshotScaleGuard(scale); }
  ~ScreenshotScaleGuard() { set_override_scale(0.0); }
  ScreenshotScaleGuard(const ScreenshotScaleGuard&) = delete;
  ScreenshotScaleGuard& operator=(const ScreenshotScaleGuard&) = delete;

 private:
  explicit ScreenshotScaleGuard(double scale) {
    set_override_scale(std::isfinite(scale) && scale > 0.0 ? scale : 0.0);
  }
};

}  // namespace varne
