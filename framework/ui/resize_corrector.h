#pragma once

#include <optional>

#include "framework/ui/fit_size.h"

namespace varne {

// Fits window sizes and asks the host for a corrected size only once in a row, so that a host
// that keeps sending the same wrong size is not asked in a loop.
class ResizeCorrector {
 public:
  struct Fit {
    std::pair<std::uint32_t, std::uint32_t> size;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> ask_host;
  };

  Fit fit(std::uint32_t width, std::uint32_t height, std::uint32_t min_width,
          std::uint32_t min_height, std::uint32_t max_width, std::uint32_t max_height,
          std::optional<Aspect> aspect);

  bool corrected() const { return corrected_; }

 private:
  bool corrected_ = false;
};

}  // namespace varne
