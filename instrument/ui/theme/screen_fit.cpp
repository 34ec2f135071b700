/*
 * Turns a scale percentage into whole-point editor dimensions and tests them against a screen. The
 * fit test sizes the editor first, then compares width and height separately, each with its own
 * limit.
 */
#include "instrument/ui/theme/screen_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dobrix::theme {

namespace {

// Rounded half away from zero and saturated to the unsigned 32-bit range.
std::uint32_t round_saturated(float value) {
  const float rounded = std::round(value);
  // Written as a negation so that NaN returns 0 too instead of reaching the cast, where it would
  // be undefined.
  if (!(rounded > 0.0f)) return 0;
  if (rounded >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(rounded);
}

// Judged per side: an unusable visible width leaves a good visible height in force.
float usable(float visible, float frame) {
  return std::isfinite(visible) && visible >= 1.0f ? std::min(visible, frame) : frame;
}

}  // namespace

EditorSize editor_size(std::uint16_t percent) {
  const float f = static_cast<float>(percent) / 100.0f;
  // At 85 % the sides are 1340.45 and 883.15, which become 1340 by 883.
  return {round_saturated(BASE_WIDTH * f), round_saturated(BASE_HEIGHT * f)};
}

bool fits_screen(const Screen& screen, std::uint16_t percent) {
  const float w = screen.width;
  const float h = screen.height;
  if (!std::isfinite(w) || !std::isfinite(h) || w < 1.0f || h < 1.0f) return false;
  const EditorSize size = editor_size(percent);
  return static_cast<float>(size.width) <= usable(screen.visible_width, w) &&
         static_cast<float>(size.height) <= usable(screen.visible_height, h);
}

}  // namespace dobrix::theme
