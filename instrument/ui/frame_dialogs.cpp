#include "instrument/ui/frame_dialogs.h"

#include "instrument/ui/widgets/cursor.h"
#include "instrument/ui/widgets/pointer_hold.h"
#include "instrument/ui/wire_amount_card.h"

namespace dobrix {

// FRAME-DIALOGS SEAM: empty until the frame dialogs exist.
void apply_file_outcome(FrameStep&) {}
void sync_sample_gaps(FrameStep&) {}

// FRAME-DIALOGS SEAM: only the cursor and the pointer hold so far.
void modal_stage(FrameStep& step) {
  wires::modal_step(step);
  widgets::finish_cursor();
  if (step.view.sample_loading) widgets::hold_pointer(step.ui);
}

}  // namespace dobrix
