/*
 * Measures the step between idle ticks by swapping the current instant for the remembered one.
 */
#include "framework/ui/idle_clock.h"

#include <algorithm>
#include <utility>

namespace varne {

std::optional<std::chrono::nanoseconds> IdleClock::tick() {
  if (!running_) return std::nullopt;
  Clock::time_point now = now_();
  std::optional<Clock::time_point> previous = std::exchange(last_, now);
  if (!previous) return std::chrono::nanoseconds::zero();
  auto step = std::chrono::duration_cast<std::chrono::nanoseconds>(now - *previous);
  // A pause of 250 ms gives 100 ms; the other 150 ms are dropped, not carried over.
  return std::clamp(step, std::chrono::nanoseconds::zero(), kMaxStep);
}

}  // namespace varne
