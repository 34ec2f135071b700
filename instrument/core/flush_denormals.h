#pragma once

// Denormal numbers make filter feedback and envelope tails hundreds of times slower
// on x86. Audio processing therefore runs with flush-to-zero and denormals-are-zero set; this
// guard sets both for its scope and restores the caller's control word afterwards.

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace dobrix {

class FlushDenormalsGuard {
 public:
#if defined(__x86_64__) || defined(__i386__)
  // 0x8000 is flush-to-zero, 0x0040 denormals-are-zero.
  FlushDenormalsGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
  ~FlushDenormalsGuard() { _mm_setcsr(saved_); }
#else
  FlushDenormalsGuard() = default;
  ~FlushDenormalsGuard() = default;
#endif
  FlushDenormalsGuard(const FlushDenormalsGuard&) = delete;
  FlushDenormalsGuard& operator=(const FlushDenormalsGuard&) = delete;

 private:
#if defined(__x86_64__) || defined(__i386__)
  unsigned int saved_;
#endif
};

}  // namespace dobrix
