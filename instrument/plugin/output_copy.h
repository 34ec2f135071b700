#pragma once

// Moves rendered frames from the engine's scratch buffers to the host's output channels.

#include <cstddef>
#include <span>

namespace dobrix {

// Copies `n` frames to index `at` of the outputs: left to channel 0 and right to channel 1 (further
// channels untouched), or their mean to a single channel. No channel: nothing.
void copy_to_output(std::span<const std::span<float>> outputs, std::size_t at, const float* left,
                    const float* right, std::size_t n);

}  // namespace dobrix
