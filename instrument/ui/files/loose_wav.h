#pragma once

#include <cstddef>
#include <memory>

#include "instrument/core/sample.h"

namespace dobrix {

// A loaded sample that has no file yet, waiting for the prompt that asks to save it. Samples never
// change once made, so holding the oscillator's own shared sample is as safe as an own copy and
// costs no frames; equal rows hold the same sample.
struct LooseWav {
  std::shared_ptr<const Sample> sample;
  std::size_t slot = 0;
  std::size_t osc = 0;
  // True when the sample was found in an oscillator of the kit; false for a freshly loaded WAV
  // that the kit does not hold yet.
  bool from_scan = false;
  bool operator==(const LooseWav&) const = default;
};

}  // namespace dobrix
