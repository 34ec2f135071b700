#pragma once

#include "instrument/ui/step/frame_step.h"

namespace dobrix {

// The editor frame's own steps around the pages: the learn-target pruning of the sound page, the
// leaving step of pages 1 and 2, the computer keyboard and the focus release.

// Drops a learn target that the sound page cannot show.
void prune_learn_target(FrameStep& step);
// Ends the wire drag and card when page 1 or 2 is shown, storing an amount typed in the card.
void leave_sound_page(FrameStep& step);
// Plays the pads from the digit keys and steps presets from comma and period.
void play_computer_keys(FrameStep& step);
// Takes the keyboard focus from a Tab-focused button or value field; an open text entry keeps it.
void release_idle_keys(FrameStep& step);

}  // namespace dobrix
