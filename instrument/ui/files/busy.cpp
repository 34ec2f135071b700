/*
 * Holds the single process-wide flag that gates dialog-driven file work, initially clear.
 */
#include "instrument/ui/files/busy.h"

namespace dobrix::files {

std::atomic<bool> BUSY{false};

}  // namespace dobrix::files
