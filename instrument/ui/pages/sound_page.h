#pragma once

#include "instrument/ui/step/frame_step.h"

namespace dobrix::sound {

// Page 0: every setting of the selected pad's sound as fixed panels, drawn and edited in one
// pass, then the wires over them and the learn marks of the macro rows.
void sound_page(FrameStep& step);

}  // namespace dobrix::sound
