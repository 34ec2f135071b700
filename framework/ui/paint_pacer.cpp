/*
 * Turns surface acquire times into a decaying painting hold.
 */
#include "framework/ui/paint_pacer.h"

#include <algorithm>

namespace varne {

void PaintPacer::record_acquire(std::chrono::nanoseconds acquire, Clock::time_point now) {
  using Seconds = std::chrono::duration<double>;
  // The f32 constant 0.85, widened.
  Seconds decayed = hold * static_cast<double>(0.85f);
  // After a 100 ms acquire, instant ones give 85, then 72.25 ms; the sixteenth falls below 8 ms
  // and ends the hold.
  hold = std::max(Seconds(acquire), decayed);
  if (hold < std::chrono::milliseconds(8)) {
    hold_until.reset();
    return;
  }
  Seconds held = std::min(hold, Seconds(std::chrono::milliseconds(250)));
  hold_until = now + std::chrono::duration_cast<Clock::duration>(held);
}

}  // namespace varne
