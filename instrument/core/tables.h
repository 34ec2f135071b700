#pragma once

#include <array>

namespace dobrix {

// Lookup tables from the 0..127 settings to physical units, built once on first use by whichever
// thread comes first (the audio thread may); every later call is a plain read.
using Table128 = std::array<float, 128>;

// LFO rate in hertz: 0.05 × 1000^(i/127), 0.05 Hz to 50 Hz.
const Table128& rate_hz_lut();
// Envelope stage time in seconds: 0.001 × 8000^(i/127), 1 ms to 8 s.
const Table128& adsr_seconds_lut();

}  // namespace dobrix
