#include "instrument/core/engine_math.h"

// glibc's feature test honours its hwcaps tunable, which the block-size check uses to take the
// narrow path on an AVX2 machine. Its header spells bool as C's _Bool, which clang's C++ lacks.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif

namespace dobrix::emath {

// Here rather than beside the AVX2 forms: that file may use AVX2 anywhere, and this runs on every
// machine.
bool wide_lanes_usable() { return CPU_FEATURE_ACTIVE(AVX2); }

}  // namespace dobrix::emath
