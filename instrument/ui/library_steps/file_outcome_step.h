#pragma once

#include "instrument/ui/step/frame_step.h"

namespace dobrix {

// The frame's file-outcome step: applies at most one outcome of the background file work (the
// oldest in the view's mailbox) a frame.
void apply_file_outcome(FrameStep& step);

}  // namespace dobrix
