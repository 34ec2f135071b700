#pragma once

#include "instrument/ui/step/frame_step.h"

namespace dobrix::sound {

// The editor's top bar: the wordmark (the about box), the six pad tabs (select, rename by
// double-click, MIDI flash), the "Mix & perform" tab and the tempo with its clock-sync toggle.
void tabs(FrameStep& step);

}  // namespace dobrix::sound
