#pragma once

// Four drive stages stepped side by side. The saturators of one stage are a serial chain of
// exponentials and logarithms, so four stages cost little more than one when their chains run
// in the four lanes of one call; the steps around them run in the lanes too, the rare ones (new
// coefficients, a new period, the crackle's draws) a stage at a time.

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
// lanes in `again` are then called a second time with `repeat` (the second step of an
// oversampled filter) on `(*y_again)[j]`, the other arguments the same, giving
// `(*out_again)[j]`. The other lanes' calls are neither read nor run and their outputs are left
// as they are.
void drive_lanes(const std::array<DriveCall, 4>& calls, unsigned mask, std::array<float, 4>& out,
                 unsigned again = 0, const std::array<float, 4>* y_again = nullptr,
                 std::array<float, 4>* out_again = nullptr);

}  // namespace dobrix
