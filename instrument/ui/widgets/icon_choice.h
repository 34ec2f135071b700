#pragma once

#include <cstdint>
#include <optional>

#include "instrument/ui/icons/icon.h"

namespace dobrix::widgets {

// The icon sets a selector face or a menu row may show: the oscillator waves, the LFO shapes, or
// no icon.
inline constexpr std::uint8_t ICONS_OSC = 0;
inline constexpr std::uint8_t ICONS_LFO = 1;
inline constexpr std::uint8_t ICONS_NONE = 2;

// The box an icon is drawn into beside a label, in design points.
inline constexpr float ICON_BOX_WIDTH = 24.0f;
inline constexpr float ICON_BOX_HEIGHT = 12.0f;

// The icon of a set and index; none for the "no icon" set (or any set above it).
inline std::optional<icons::Icon> icon_choice(std::uint8_t set, std::uint8_t index) {
  if (set >= ICONS_NONE) return std::nullopt;
  return icons::Icon{set, index};
}

}  // namespace dobrix::widgets
