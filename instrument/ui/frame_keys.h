#pragma once

#include "instrument/ui/frame_step.h"

namespace dobrix {

// FRAME-KEYS SEAM: the editor frame's own steps that are still to come (the computer keyboard,
// the focus release, the learn-target pruning and the leaving step of pages 1 and 2). The frame
// already calls them in order.

// Drops a learn target that the sound page cannot show.
void prune_learn_target(FrameStep& step);
// Ends the wire drag and card when page 1 or 2 is shown, storing an amount typed in the card.
void leave_sound_page(FrameStep& step);
// Plays the pads from the digit keys and steps presets from comma and period.
void play_computer_keys(FrameStep& step);
// Takes the keyboard focus from anything but an open text entry.
void release_idle_keys(FrameStep& step);

}  // namespace dobrix
