/*
 * Counts a kit's samples and gives them away; both walks use the same test, so the count equals
 * the number of give calls made.
 */
#include "instrument/plugin/retire_samples.h"

#include <utility>

namespace dobrix {

std::size_t sample_count(const Patch& kit) {
  std::size_t count = 0;
  for (const Sound& sound : kit.sounds) {
    for (const Osc& osc : sound.osc) count += osc.sample ? 1 : 0;
  }
  return count;
}

void retire_samples(Patch& kit, varne::Handover& handover) {
  for (Sound& sound : kit.sounds) {
    for (Osc& osc : sound.osc) {
      if (osc.sample) handover.give(std::move(osc.sample));
    }
  }
}

}  // namespace dobrix
