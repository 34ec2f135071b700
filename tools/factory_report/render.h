#pragma once

// Plays pads of a kit through the real engine, offline, the way the runtime does: flush-to-zero
// set, blocks of the runtime's size, the note released after a given time.

#include <span>
#include <vector>

#include "instrument/core/patch.h"

namespace dobrix::report {

inline constexpr float kRate = 48000.0f;

struct StereoTake {
  std::vector<float> left, right;
  std::size_t frames() const { return left.size(); }
};

// Strikes `pads` of `kit` at once at `velocity` (0..1) and renders `seconds`; the notes are
// released after `note_seconds` (never when negative). Rendering stops early, leaving zeros,
// once every voice has ended.
StereoTake render(const Patch& kit, std::span<const int> pads, float velocity,
                  double note_seconds, double seconds);

}  // namespace dobrix::report
