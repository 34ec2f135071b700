#pragma once

#include <algorithm>
#include <cstddef>

namespace dobrix::widgets {

// The measures the popup menus (list and tree) share, in points. Everything follows one unit,
// u = font size / 20 design points, at editor scale s; the icon box keeps its design size.
struct MenuMetrics {
  // The border, the clip inside it and the rows' inset from it: one point at every scale.
  static constexpr float kHairline = 1.0f;

  float unit = 0.0f;   // u·s
  float scale = 1.0f;  // s

  static MenuMetrics of(float font_size, float scale) { return {font_size / 20.0f * scale, scale}; }

  // The rows a panel shows: all of them up to `max_rows` (at least one).
  static std::size_t shown_rows(std::size_t count, std::size_t max_rows) {
    return std::min(count, std::max<std::size_t>(max_rows, 1));
  }

  float row_height() const { return 26.0f * unit; }
  // Above the first row; the panel keeps as much below its last.
  float top_margin() const { return 4.0f * unit; }
  float panel_height(std::size_t rows) const {
    return static_cast<float>(rows) * row_height() + 8.0f * unit;
  }
  float panel_width(float widest_row) const { return widest_row + 24.0f * unit; }
  float text_inset() const { return 12.0f * unit; }
  // The tree menu's ">" ends this far inside the panel's right edge.
  float mark_inset() const { return 10.0f * unit; }
  // How far one frame's wheel may scroll a panel.
  float wheel_limit() const { return 2.0f * row_height(); }

  // The icon box sits this far after the label's end.
  float icon_gap() const { return 6.0f * scale; }
  float icon_width() const { return 24.0f * scale; }
  float icon_height() const { return 12.0f * scale; }
};

}  // namespace dobrix::widgets
