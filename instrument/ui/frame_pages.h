#pragma once

#include "instrument/ui/frame_step.h"

namespace dobrix {

// PAGES SEAM: the screens the editor frame draws. Each body is replaced by the work that builds
// its screen; the frame already calls them in order.

namespace sound {
// The top bar (filled by the top tabs work).
void tabs(FrameStep& step);
// The sound page (filled by the sound page work).
void sound_page(FrameStep& step);
// The status bar (filled by the status bar work).
void status_bar(FrameStep& step);
}  // namespace sound

namespace settings {
// The settings page (filled by the settings page work).
void page(FrameStep& step);
}  // namespace settings

// Loads the previous (-1) or next (+1) sound preset into `pad` (filled by the preset browser
// work).
void step_preset(FrameStep& step, std::size_t pad, int direction);

}  // namespace dobrix
