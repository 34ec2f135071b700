#pragma once

#include "instrument/ui/step/frame_step.h"

namespace dobrix {

// The frame's dialog stage: Escape, the one dialog, the wire card, WAV drag and drop, the cursor,
// the refusal notice and the pointer hold.
void modal_stage(FrameStep& step);

}  // namespace dobrix
