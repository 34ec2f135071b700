#pragma once

#include "instrument/ui/step/frame_step.h"

namespace dobrix::sound {

// The editor's bottom line on every page: the engine's load and voice count, a dot for every
// sounding voice of each pad, the page's buttons, the scale menu and "[settings]".
void status_bar(FrameStep& step);

}  // namespace dobrix::sound
