#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace varne {

using Aspect = std::pair<std::uint32_t, std::uint32_t>;  // width : height

// Fits a window size into limits and an aspect ratio. A minimum of 0 counts as 1 and must not
// exceed its maximum (callers pass constant limits that satisfy this). With an aspect whose terms
// are both non-zero, the result keeps the ratio and fits inside the requested box; no side of the
// result is 0.
std::pair<std::uint32_t, std::uint32_t> fit_size(std::uint32_t width, std::uint32_t height,
                                                 std::uint32_t min_width, std::uint32_t min_height,
                                                 std::uint32_t max_width, std::uint32_t max_height,
                                                 std::optional<Aspect> aspect);

}  // namespace varne
