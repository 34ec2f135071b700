#pragma once

#include <cstddef>
#include <memory>

#include "instrument/ui/files/file_mailbox.h"
#include "instrument/ui/files/file_work.h"
#include "instrument/ui/frame_step.h"

namespace dobrix {

// PAGES SEAM: the screens the editor frame draws. Each body is replaced by the work that builds
// its screen; the frame already calls them in order.

namespace sound {
// The top bar (filled by the top tabs work).
void tabs(FrameStep& step);
// The status bar (filled by the status bar work).
void status_bar(FrameStep& step);
}  // namespace sound

}  // namespace dobrix
