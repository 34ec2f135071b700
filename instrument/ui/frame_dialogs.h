#pragma once

#include "instrument/ui/frame_step.h"

namespace dobrix {

// FRAME-DIALOGS SEAM: the file outcomes, the sample-gap checks and the dialogs of the editor
// frame. The frame dialogs work replaces these bodies; the frame already calls them in order.

// Applies at most one file outcome (the oldest) from the view's mailbox.
void apply_file_outcome(FrameStep& step);
// Finds missing and loose samples of the kit and queues their questions.
void sync_sample_gaps(FrameStep& step);
// Escape, the one dialog, the wire card, WAV drag and drop, the cursor, the refusal notice and
// the pointer hold.
void modal_stage(FrameStep& step);

}  // namespace dobrix
