#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "framework/core/editor.h"

namespace dobrix {

// Renders the instrument's editor off screen with a saved state (a preset file or a bare state
// envelope; none: the defaults) at `scale` device pixels per point, on a fresh runtime of its
// own. A state that does not restore is reported on standard error and the picture shows what
// was restored. An editor that gives no pixels is a fault (Panic).
varne::EditorScreenshot render_with_state_at_scale(std::optional<std::span<const std::uint8_t>> state,
                                                   double scale);

// The screenshot export: renders with the state and writes the PNG to the UTF-8 path. 0 written,
// 1 the path is not UTF-8, 2 the render or the write failed (each with its line on standard
// error). A scale that is not finite and positive renders at 2.0.
std::uint32_t export_screenshot(const std::uint8_t* state, std::size_t state_length,
                                const std::uint8_t* out_path, std::size_t out_path_length,
                                double scale);

}  // namespace dobrix
