#pragma once

#include <cstdint>
#include <string_view>

namespace varne {

// The number in the longest run of ASCII digits at the start of `text`: 0 without a digit,
// 4294967295 when it is larger.
std::uint32_t leading_u32(std::string_view text);

// A version text "major.minor.patch" as the Audio Unit's 32-bit component version:
// min(major, 65535) << 16 | min(minor, 255) << 8 | min(patch, 255). A missing part counts 0;
// parts after the third are not read.
std::uint32_t version_word(std::string_view text);

}  // namespace varne
