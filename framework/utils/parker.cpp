#include "framework/utils/parker.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace varne {

namespace {

static_assert(sizeof(std::atomic<std::int32_t>) == sizeof(std::int32_t));

// A null timeout waits until woken.
void futex_wait(std::atomic<std::int32_t>* word, std::int32_t expected, const timespec* timeout) {
  // A spurious or interrupted return is fine: the caller treats it as a timeout.
  syscall(SYS_futex, reinterpret_cast<std::int32_t*>(word), FUTEX_WAIT_PRIVATE, expected, timeout,
          nullptr, 0);
}

void futex_wake_one(std::atomic<std::int32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<std::int32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
          0);
}

}  // namespace

void Parker::park_for(std::chrono::nanoseconds timeout) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds.count());
  ts.tv_nsec = static_cast<long>((timeout - seconds).count());
  sleep_unless_notified(&ts);
}

void Parker::park() { sleep_unless_notified(nullptr); }

void Parker::sleep_unless_notified(const ::timespec* timeout) {
  // Notified -> empty returns at once; empty -> parked goes to sleep.
  if (state_.fetch_sub(1, std::memory_order_acquire) == kNotified) return;
  futex_wait(&state_, kParked, timeout);
  state_.exchange(kEmpty, std::memory_order_acquire);
}

void Parker::unpark() {
  if (state_.exchange(kNotified, std::memory_order_release) == kParked) futex_wake_one(&state_);
}

}  // namespace varne
