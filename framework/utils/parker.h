#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

struct timespec;

namespace varne {

// Lets one thread sleep until another wakes it or a timeout passes. Waking takes no lock and never
// blocks (one atomic exchange and, when the owner sleeps, one futex wake), so the audio thread may
// wake a worker. A wake that comes before the sleep makes the next sleep return at once.
class Parker {
 public:
  // Called only by the owning thread.
  void park_for(std::chrono::nanoseconds timeout);
  // Sleeps until woken (a spurious return is possible: callers look again).
  void park();
  // Called by any thread.
  void unpark();

 private:
  // A null timeout: none.
  void sleep_unless_notified(const ::timespec* timeout);

  static constexpr std::int32_t kParked = -1;
  static constexpr std::int32_t kEmpty = 0;
  static constexpr std::int32_t kNotified = 1;
  std::atomic<std::int32_t> state_{kEmpty};
};

}  // namespace varne
