#pragma once

#include <vector>

#include "framework/standalone/output_controller.h"

namespace dobrix::varne_standalone::audio::testing {

// Empties the process-wide output slot so that the next start installs its own controller. The
// old controller stays alive and reachable, as the program itself never frees one (its worker
// keeps running).
inline void reset_output_global() {
  static auto* retired = new std::vector<const OutputController*>;
  if (const OutputController* old = detail::output_global_slot().exchange(nullptr)) {
    retired->push_back(old);
  }
}

}  // namespace dobrix::varne_standalone::audio::testing
