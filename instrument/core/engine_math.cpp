#include "instrument/core/engine_math.h"

#include <sys/platform/x86.h>

namespace dobrix::emath {

// Here rather than beside the AVX2 forms: that file may use AVX2 anywhere, and this runs on every
// machine.
bool wide_lanes_usable() { return CPU_FEATURE_ACTIVE(AVX2); }

}  // namespace dobrix::emath
