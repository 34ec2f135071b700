#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace varne::au_host {

// A RIFF WAVE file of 32-bit float samples, two channels interleaved.
std::vector<std::uint8_t> stereo_float_wav(std::span<const float> interleaved,
                                           std::uint32_t sample_rate);

}  // namespace varne::au_host
