#include "instrument/core/engine_math.h"

namespace dobrix::emath {

// Here rather than beside the AVX2 forms: that file may use AVX2 anywhere, and this runs on every
// machine. The compilers' own test (gcc and clang alike) counts AVX2 only where the system saves
// its registers; it is read during static initialisation, so the feature table is filled first.
bool wide_lanes_usable() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace dobrix::emath
