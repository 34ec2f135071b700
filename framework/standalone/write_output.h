#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dobrix::varne_standalone::audio {

// Routes the plug-in's output buffers onto `frames` interleaved frames of a `channels`-channel
// device buffer by the output route word. Disabled output, or a plug-in without outputs, writes
// silence. Direct repeats the last output on channels past the plug-in's; mono sums the first
// two outputs without scaling; a pair with one output, or with its right channel past the
// device, plays the left output only; a pair on one channel sums both outputs there.
void write_output_to_device(float* device, std::size_t channels, std::size_t frames,
                            const std::vector<std::vector<float>>& outputs, bool enabled,
                            std::uint32_t route_word);

}  // namespace dobrix::varne_standalone::audio
