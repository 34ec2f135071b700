#include "instrument/ui/widgets/value_fill.h"

#include <algorithm>
#include <cmath>

#include "framework/ui/ui_pass.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::widgets {
namespace {

constexpr std::uint8_t kBarAlpha = 0x33;
// Slivers narrower than this (design points) are not drawn.
constexpr float kLeastBar = 0.5f;
// A centred bar this close to zero (of the half width) is not drawn.
constexpr double kDeadZone = 0.0001;

// Fills `fraction` of the field from its left edge.
void left_bar(const varne::Ui& ui, const varne::Rect& rect, varne::Color32 color,
              double fraction) {
  auto width = static_cast<float>(fraction * rect.width());
  if (!(width > kLeastBar * theme::scale())) return;
  ui.painter().rect_filled({rect.x0, rect.y0, rect.x0 + width, rect.y1},
                           theme::fade(color, kBarAlpha));
}

}  // namespace

void value_fill_i32(const varne::Ui& ui, const varne::Rect& rect, varne::Color32 color,
                    std::int32_t value, std::int32_t min, std::int32_t max) {
  if (max <= min) return;
  if (min < 0 && std::int64_t{min} + max == 0) {
    double f = std::clamp(static_cast<double>(value) / max, -1.0, 1.0);
    float c = (rect.x0 + rect.x1) * 0.5f;
    auto reach = static_cast<float>(f * rect.width() * 0.5);
    varne::Color32 bar = theme::fade(color, kBarAlpha);
    if (f > kDeadZone) {
      ui.painter().rect_filled({c, rect.y0, c + reach, rect.y1}, bar);
    } else if (f < -kDeadZone) {
      ui.painter().rect_filled({c + reach, rect.y0, c, rect.y1}, bar);
    }
    return;
  }
  // In 64 bits: the span of a 32-bit range may not fit 32.
  double f = static_cast<double>(std::int64_t{value} - min) /
             static_cast<double>(std::int64_t{max} - min);
  left_bar(ui, rect, color, std::clamp(f, 0.0, 1.0));
}

void value_fill_f32(const varne::Ui& ui, const varne::Rect& rect, varne::Color32 color, float value,
                    float min, float max) {
  double f = 0.0;
  if (min > 0.0f && max > min) {
    double v = std::clamp<double>(value, min, max);
    f = std::log10(v / min) / std::log10(static_cast<double>(max) / min);
  }
  left_bar(ui, rect, color, f);
}

}  // namespace dobrix::widgets
