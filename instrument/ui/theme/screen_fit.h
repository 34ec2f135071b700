#pragma once

#include <cstdint>

#include "instrument/ui/theme/theme.h"

namespace dobrix::theme {

// The editor's size in points at a scale percentage: the design size times percent / 100, each
// side rounded half away from zero and saturated to the unsigned 32-bit range.
struct EditorSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
EditorSize editor_size(std::uint16_t percent);

// Whether the editor at `percent` fits the screen: within the visible frame where that is usable
// (finite, at least one point, at most the frame), else within the frame. Never on a screen whose
// frame is not finite or below one point.
bool fits_screen(const Screen& screen, std::uint16_t percent);

}  // namespace dobrix::theme
