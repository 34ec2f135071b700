/*
 * Builds a block's channel tables from raw pointers, pointing null channels and inputs that share
 * memory with an output at buffers the object owns. Overlap is judged against the host's own
 * output pointers, noted before any scratch is put in their place. Input copies are taken in the
 * same call, before the block's outputs are written. The returned view refers to the member
 * tables, so the next call rewrites what an earlier view shows.
 */
#include "framework/core/raw_buffer_scratch.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace varne {

namespace {

constexpr std::size_t kAliasOutputs = 64;

// Byte ranges compared as addresses, so that pointers into different arrays compare cleanly.
bool overlaps(const float* a, const float* b, std::size_t frames) {
  auto a0 = reinterpret_cast<std::uintptr_t>(a);
  auto b0 = reinterpret_cast<std::uintptr_t>(b);
  std::uintptr_t bytes = frames * sizeof(float);
  // The ranges are half-open, so buffers that only touch do not overlap. With 4 frames (16 bytes),
  // addresses 1000 and 1016 are separate, while 1000 and 1012 overlap. With 0 frames nothing
  // overlaps, not even a pointer with itself.
  return a0 < b0 + bytes && b0 < a0 + bytes;
}

void grow_capacity(std::vector<float>& buffer, std::size_t frames) {
  if (buffer.capacity() < frames) buffer.reserve(frames);
}

}  // namespace

RawBufferScratch::RawBufferScratch() {
  input_slices_.reserve(2);
  output_slices_.reserve(2);
}

void RawBufferScratch::ensure_capacity(std::size_t input_channels, std::size_t output_channels,
                                       std::size_t frames) {
  if (input_slices_.capacity() < input_channels) input_slices_.reserve(input_channels);
  if (output_slices_.capacity() < output_channels) output_slices_.reserve(output_channels);
  if (input_copies_.size() < input_channels) input_copies_.resize(input_channels);
  if (output_scratch_.size() < output_channels) output_scratch_.resize(output_channels);
  // Only capacity is needed here, because `build_inner` sets the size with `assign`. The zeros
  // need real size, as slices read them directly.
  for (auto& copy : input_copies_) grow_capacity(copy, frames);
  for (auto& scratch : output_scratch_) grow_capacity(scratch, frames);
  if (zeros_.size() < frames) zeros_.resize(frames, 0.0f);
}

AudioBuffer RawBufferScratch::build_inner(const float* const* inputs, float* const* outputs,
                                          std::size_t input_count, std::size_t output_count,
                                          std::size_t frames, bool drop_aliased) {
  std::array<const float*, kAliasOutputs> first_outputs{};
  const std::size_t noted = std::min(output_count, kAliasOutputs);
  for (std::size_t i = 0; i < noted; ++i) first_outputs[i] = outputs ? outputs[i] : nullptr;

  // These grow only for a block larger than was prepared, and then they allocate. They must run
  // before any slice is taken: resizing `zeros_` later could leave earlier slices pointing at
  // freed memory.
  if (input_copies_.size() < input_count) input_copies_.resize(input_count);
  if (output_scratch_.size() < output_count) output_scratch_.resize(output_count);
  if (zeros_.size() < frames) zeros_.resize(frames, 0.0f);

  std::uint64_t aliased = 0;
  input_slices_.clear();
  for (std::size_t i = 0; i < input_count; ++i) {
    const float* in = inputs ? inputs[i] : nullptr;
    if (!in) {
      input_slices_.emplace_back(zeros_.data(), frames);
      continue;
    }
    bool shared = false;
    if (output_count > 0) {
      for (std::size_t o = 0; o < noted && !shared; ++o) {
        shared = first_outputs[o] && overlaps(in, first_outputs[o], frames);
      }
    }
    if (!shared) {
      input_slices_.emplace_back(in, frames);
      continue;
    }
    // Inputs 0 and 2 overlapping give 1 | 4 = 5. An input from index 64 on is still copied or
    // dropped but gets no bit, since shifting a 64-bit value that far is undefined.
    if (i < 64) aliased |= std::uint64_t(1) << i;
    if (drop_aliased) {
      // The empty slice keeps the place, so later inputs stay at their own channel index.
      input_slices_.emplace_back();
    } else {
      std::vector<float>& copy = input_copies_[i];
      copy.assign(in, in + frames);
      input_slices_.emplace_back(copy.data(), frames);
    }
  }

  output_slices_.clear();
  for (std::size_t o = 0; o < output_count; ++o) {
    float* out = outputs ? outputs[o] : nullptr;
    if (out) {
      output_slices_.emplace_back(out, frames);
      continue;
    }
    std::vector<float>& scratch = output_scratch_[o];
    scratch.assign(frames, 0.0f);
    output_slices_.emplace_back(scratch.data(), frames);
  }

  return AudioBuffer{
      .inputs = input_slices_,
      .outputs = output_slices_,
      .aliased_inputs = aliased,
      .offset = 0,
      .num_samples = frames,
  };
}

}  // namespace varne
