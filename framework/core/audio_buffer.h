#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace varne {

// A view over the channels of one block or chunk; it owns nothing. The frames of a channel are
// the `num_samples` samples from index `offset` of its slice, so a chunk is the block's view with
// a later offset and no copy of the channel tables.
struct AudioBuffer {
  std::span<const std::span<const float>> inputs;
  std::span<const std::span<float>> outputs;
  // Bit i: input i shared memory with an output, and the plug-in sees a copy.
  std::uint64_t aliased_inputs = 0;
  std::size_t offset = 0;
  std::size_t num_samples = 0;
};

}  // namespace varne
