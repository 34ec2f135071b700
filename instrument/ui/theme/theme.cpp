/*
 * Keeps the shared UI scale and computes what depends on it or on a screen. The scale is stored
 * unchecked and the floor applied on reading, so code should go through scale() and not the raw
 * bits.
 */
#include "instrument/ui/theme/theme.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "instrument/ui/theme/screen_fit.h"

namespace dobrix::theme {

std::atomic<std::uint32_t> SCALE_BITS{std::bit_cast<std::uint32_t>(1.0f)};

float scale() {
  // Relaxed order is enough because the scale stands alone: no other data is published with it.
  const float stored = std::bit_cast<float>(SCALE_BITS.load(std::memory_order_relaxed));
  // fmax picks the number when the stored value is NaN.
  return std::fmax(stored, 0.05f);
}

void set_scale(float value) {
  SCALE_BITS.store(std::bit_cast<std::uint32_t>(value), std::memory_order_relaxed);
}

std::uint16_t scale_for_screen(const Screen& screen) {
  const float w = screen.width;
  const float h = screen.height;
  if (!std::isfinite(w) || !std::isfinite(h) || w < 1.0f || h < 1.0f) return 90;
  const float target = 0.8f * std::min(w, h);
  // Stays 50 when no choice passes the fit test.
  std::uint16_t best = 50;
  float best_distance = std::numeric_limits<float>::max();
  for (const std::uint16_t percent : SCALE_CHOICES) {
    if (!fits_screen(screen, percent)) continue;
    const EditorSize size = editor_size(percent);
    const float side = static_cast<float>(w >= h ? size.height : size.width);
    const float distance = std::fabs(side - target);
    // Strictly nearer, so a tie keeps the earlier choice, which is the smaller one as the list
    // ascends.
    if (distance < best_distance) {
      best = percent;
      best_distance = distance;
    }
  }
  return best;
}

varne::Color32 fade(varne::Color32 color, std::uint8_t alpha) {
  if (alpha == 0) return varne::Color32::transparent();
  if (alpha == 255) return varne::Color32::rgb(color.r, color.g, color.b);
  const auto times = [alpha](std::uint8_t x) {
    // Divides by 255 with rounding, using shifts: 238 times 153 plus 128 is 36542, adding its high
    // part 142 gives 36684, and the final shift yields 143.
    const unsigned t = static_cast<unsigned>(x) * alpha + 128u;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
  };
  return varne::Color32::premultiplied(times(color.r), times(color.g), times(color.b), alpha);
}

varne::Rect wav_osc_anchor(int osc, varne::Point origin) {
  const float s = scale();
  // Offsets and size are scaled, but the origin is taken as already scaled.
  const float x0 = origin.x + (60.0f + 32.0f) * s;
  const float y0 = origin.y + (103.0f + 29.0f + 36.0f * static_cast<float>(osc)) * s;
  return {x0, y0, x0 + 90.0f * s, y0 + 26.0f * s};
}

}  // namespace dobrix::theme
