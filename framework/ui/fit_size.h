#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace varne {

class Editor;

using Aspect = std::pair<std::uint32_t, std::uint32_t>;  // width : height

// Fits a window size into limits and an aspect ratio. A minimum of 0 counts as 1 and must not
// exceed its maximum (callers pass constant limits that satisfy this). With an aspect whose terms
// are both non-zero, the result keeps the ratio and fits inside the requested box; no side of the
// result is 0.
std::pair<std::uint32_t, std::uint32_t> fit_size(std::uint32_t width, std::uint32_t height,
                                                 std::uint32_t min_width, std::uint32_t min_height,
                                                 std::uint32_t max_width, std::uint32_t max_height,
                                                 std::optional<Aspect> aspect);

namespace editor {

// A host's size request fitted to the editor's own minimum, maximum and aspect ratio.
std::pair<std::uint32_t, std::uint32_t> fit_logical_size(std::uint32_t width, std::uint32_t height,
                                                         const Editor& editor);

}  // namespace editor

}  // namespace varne
