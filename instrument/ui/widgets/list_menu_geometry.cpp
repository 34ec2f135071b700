/*
 * Works out list menu sizes, panel placement and scroll offsets as plain arithmetic, without
 * drawing or state. An offset counts points scrolled down from the first row, and the functions
 * that return a new one hold it between 0 and the largest offset passed in.
 */
#include "instrument/ui/widgets/list_menu_geometry.h"

#include <algorithm>
#include <cmath>

namespace dobrix::widgets {

ListMetrics ListMetrics::of(MenuFontSize font, float scale) {
  const float u = font.value / 20.0f * scale;
  return {26.0f * u, 4.0f * u, 12.0f * u, 24.0f * u};
}

std::size_t shown_rows(std::size_t count, MenuRows rows) {
  // A limit of zero rows counts as one, so a menu with items still shows something.
  return std::min(count, std::max<std::size_t>(rows.value, 1));
}

varne::Rect place_menu(const varne::Rect& area, const varne::Rect& anchor, float width,
                       float height, bool above) {
  float top = 0.0f;
  if (above) {
    top = anchor.y0 - height;
    if (top < area.y0) top = anchor.y1;
  } else {
    top = anchor.y1;
    if (top + height > area.y1) top = anchor.y0 - height;
  }
  float left = anchor.x0;
  if (left + width > area.x1) left = area.x1 - width;
  left = std::max(area.x0, left);
  top = std::max(area.y0, top);
  if (top + height > area.y1) top = std::max(area.y1 - height, area.y0);
  return {left, top, left + width, top + height};
}

float max_scroll(std::size_t count, std::size_t shown, float row) {
  return std::max(row * static_cast<float>(count) - row * static_cast<float>(shown), 0.0f);
}

float opening_scroll(std::optional<std::size_t> checked, std::size_t shown, float row,
                     float largest) {
  if (!checked) return 0.0f;
  // Row 10 with five rows of 26 points shown opens at 260 - (130 - 26) / 2 = 208, which leaves two
  // rows above it.
  const float middle =
      row * static_cast<float>(*checked) - (row * static_cast<float>(shown) - row) / 2.0f;
  return std::clamp(middle, 0.0f, largest);
}

float wheel_scroll(float offset, float dy, float row, float largest) {
  // A NaN would pass through both clamps and spoil the offset for later frames.
  if (std::isnan(dy)) return offset;
  const float d = std::clamp(dy, -2.0f * row, 2.0f * row);
  return std::clamp(offset - d, 0.0f, largest);
}

}  // namespace dobrix::widgets
