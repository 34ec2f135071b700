#pragma once

#include <cstddef>
#include <memory>

#include "instrument/ui/files/file_mailbox.h"
#include "instrument/ui/files/file_work.h"
#include "instrument/ui/frame_step.h"

namespace dobrix {

// PAGES SEAM: the file requests the status bar makes. The file work replaces these bodies.

}  // namespace dobrix
