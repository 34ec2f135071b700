#pragma once

// Four drive stages stepped side by side. The saturators of one stage are a serial chain of
// exponentials and logarithms, so four stages cost little more than one when their chains run
// in the four lanes of one call.

#include <array>
#include <cstdint>

#include "instrument/core/drive_stage.h"
#include "instrument/core/patch.h"

namespace dobrix {

// One call of `DriveStage::process`, with its arguments.
struct DriveCall {
  DriveStage* stage;
  float y, xd, n;
  FilterKind kind;
  float cutoff, sample_rate;
  uint32_t* seed;
  bool repeat;
};

// The calls of the lanes in `mask` (bit j for `calls[j]`), each on a stage of its own: `out[j]`
// and the stage's state afterwards are those of `calls[j].stage->process(...)` to the bit. The
// other lanes' calls are neither read nor run and their `out` is left as it is.
void drive_lanes(const std::array<DriveCall, 4>& calls, unsigned mask, std::array<float, 4>& out);

}  // namespace dobrix
