#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/core/audio_buffer.h"

namespace varne {

// What a host keeps to turn its raw channel pointers into an `AudioBuffer` every block without
// allocating on the audio thread: the two slice tables the view points into, copies of inputs
// that share memory with an output, scratch for outputs the host did not provide, and zeros for
// inputs it did not provide. Sized once with `ensure_capacity`, then reused for every block.
class RawBufferScratch {
 public:
  // Empty, with room for two channels in each table.
  RawBufferScratch();

  // Grows (never shrinks) the tables and buffers to these channel counts and `frames` samples.
  void ensure_capacity(std::size_t input_channels, std::size_t output_channels, std::size_t frames);

  // The view of one block. A null input reads zeros; a null output writes into zeroed scratch.
  // An input whose samples overlap one of the first 64 outputs sets its bit in the mask and is
  // seen as a copy taken now, or as an empty slice when `drop_aliased`. The view points into this
  // scratch and stays valid until the next call.
  AudioBuffer build_inner(const float* const* inputs, float* const* outputs,
                          std::size_t input_count, std::size_t output_count, std::size_t frames,
                          bool drop_aliased = false);

 private:
  std::vector<std::span<const float>> input_slices_;
  std::vector<std::span<float>> output_slices_;
  std::vector<std::vector<float>> input_copies_;
  std::vector<std::vector<float>> output_scratch_;
  std::vector<float> zeros_;
};

}  // namespace varne
