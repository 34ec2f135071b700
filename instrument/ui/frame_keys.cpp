#include "instrument/ui/frame_keys.h"

namespace dobrix {

// FRAME-KEYS SEAM: empty until these steps are built.
void prune_learn_target(FrameStep&) {}
void leave_sound_page(FrameStep&) {}
void play_computer_keys(FrameStep&) {}
void release_idle_keys(FrameStep&) {}

}  // namespace dobrix
