#pragma once

#include <pthread.h>

namespace dobrix::varne_standalone {

// Runs `f` on a libjack thread with cancellation held off. libjack ends a closing client's
// threads with asynchronous cancellation, which can land in the middle of one of our callbacks;
// unwinding C++ from an arbitrary instruction ends the process ("terminate called without an
// active exception") or leaves its state half changed. A cancel asked for meanwhile acts when
// cancellation is allowed again, at that call, and unwinds from there into libjack's own frames.
// No frame between this one and libjack may be noexcept: the unwinding passes through them.
template <typename F>
void uncancelled(F&& f) {
  int previous = PTHREAD_CANCEL_ENABLE;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
  f();
  pthread_setcancelstate(previous, nullptr);
}

}  // namespace dobrix::varne_standalone
