#pragma once

#include <cstdint>

#include "framework/core/process_mode.h"

namespace varne {

// What a reset hands the runtime and the logic.
struct ResetContext {
  double sample_rate = 44100.0;
  std::uint64_t max_block_size = 0;
  ProcessMode mode = ProcessMode::Realtime;
};

}  // namespace varne
