#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace varne {

// Paces a host's idle ticks: the time since the previous tick, at most 100 ms, so that a long
// pause does not arrive as one huge step. Made stopped.
class IdleClock {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  static constexpr std::chrono::nanoseconds kMaxStep = std::chrono::milliseconds(100);

  IdleClock() : IdleClock(&Clock::now) {}
  // With a clock of the caller's (tests pass a fake).
  explicit IdleClock(Now now) : now_(std::move(now)) {}

  // Running from now on; the next tick gives zero.
  void start() {
    running_ = true;
    last_.reset();
  }
  void stop() { running_ = false; }
  bool running() const { return running_; }

  // None while stopped; zero on the first tick after a start; else the time since the previous
  // tick, capped at 100 ms. Each tick remembers the current instant.
  std::optional<std::chrono::nanoseconds> tick();

 private:
  Now now_;
  std::optional<Clock::time_point> last_;
  bool running_ = false;
};

}  // namespace varne
