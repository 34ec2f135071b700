#pragma once

#include <chrono>
#include <optional>

namespace varne {

// Holds painting back after slow surface acquires: an acquire of 8 ms or more holds painting for
// up to 250 ms, and the hold decays by 15 % with every drawing attempt.
struct PaintPacer {
  using Clock = std::chrono::steady_clock;

  std::optional<Clock::time_point> hold_until;
  std::chrono::duration<double> hold{0.0};  // seconds

  bool should_hold(Clock::time_point now) const { return hold_until && now < *hold_until; }
  // One drawing attempt whose surface took `acquire` to get.
  void record_acquire(std::chrono::nanoseconds acquire, Clock::time_point now);
};

}  // namespace varne
