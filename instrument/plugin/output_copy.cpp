/*
 * Writes a rendered piece into the host's buffers, which must hold at + n frames.
 */
#include "instrument/plugin/output_copy.h"

#include <algorithm>

namespace dobrix {

void copy_to_output(std::span<const std::span<float>> outputs, std::size_t at, const float* left,
                    const float* right, std::size_t n) {
  if (outputs.size() >= 2) {
    std::copy_n(left, n, outputs[0].data() + at);
    std::copy_n(right, n, outputs[1].data() + at);
  } else if (outputs.size() == 1) {
    float* out = outputs[0].data() + at;
    // Halving keeps full-scale input within range: 1.0 and 1.0 give 1.0, not 2.0.
    for (std::size_t i = 0; i < n; ++i) out[i] = (left[i] + right[i]) * 0.5f;
  }
}

}  // namespace dobrix
