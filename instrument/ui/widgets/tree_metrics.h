#pragma once

#include <cstddef>

#include "instrument/ui/widgets/icon_choice.h"
#include "instrument/ui/widgets/list_menu_geometry.h"
#include "instrument/ui/widgets/menu_sizes.h"

namespace dobrix::widgets {

// A tree menu's measures in points: its panels are the list menu's, with a submenu mark.
struct TreeMetrics {
  // The border, the clip inside it, the rows' inset from it and a submenu's overlap with its
  // parent: one point at every scale.
  static constexpr float kHairline = 1.0f;

  ListMetrics list;
  float scale = 1.0f;
  float mark_inset = 0.0f;  // the ">" ends 10·u·s inside the panel's right edge

  static TreeMetrics of(MenuFontSize font, float scale) {
    return {ListMetrics::of(font, scale), scale, 10.0f * font.value / 20.0f * scale};
  }

  float panel_height(std::size_t rows) const {
    return static_cast<float>(rows) * list.row + 2.0f * list.margin;
  }
  // The icon box sits this far after the label's end.
  float icon_gap() const { return 6.0f * scale; }
  float icon_width() const { return ICON_BOX_WIDTH * scale; }
  float icon_height() const { return ICON_BOX_HEIGHT * scale; }
};

}  // namespace dobrix::widgets
