#pragma once

#include <cstdint>

namespace dobrix {

// Where a reversed amplitude envelope stands, so that oscillators and struck models can line up
// their reversed playback with it. The voice computes it from its amplitude envelope each sample.
struct ReverseClock {
  enum Phase : uint32_t {
    Forward = 0,  // the amplitude envelope runs forward
    Rising = 1,   // reversed, climbing the mirrored release towards the sustain
    Holding = 2,  // reversed, at the sustain
    Peaking = 3,  // reversed, rising towards 1
    Past = 4,     // reversed, the peak is behind (falling over the attack time, or idle)
  };

  uint32_t phase = Forward;
  // Rising: samples still needed to reach the sustain; Peaking: to reach 1.
  uint32_t samples = 0;
  // Rising: the decay time in samples.
  uint32_t decay_samples = 0;

  bool operator==(const ReverseClock&) const = default;
};

}  // namespace dobrix
