#pragma once

// The audio thread never frees a sample: before it overwrites or drops a kit, it moves the kit's
// samples into its hand-over, which frees them off the audio thread.

#include <cstddef>

#include "framework/utils/handover.h"
#include "instrument/core/patch.h"

namespace dobrix {

// Hand-over slots one kit's samples take at most.
inline constexpr std::size_t kKitSampleSlots = std::size_t(kSounds) * std::size_t(kOscs);

// Hand-over slots the samples of `kit` take.
std::size_t sample_count(const Patch& kit);

// Moves every sample of `kit` into the hand-over, leaving the kit without samples. The caller
// checked that the hand-over has room for sample_count(kit); it never frees anything.
void retire_samples(Patch& kit, varne::Handover& handover);

}  // namespace dobrix
