#pragma once

#include <cstddef>
#include <optional>

#include "framework/ui/painter.h"
#include "instrument/ui/widgets/menu_sizes.h"

namespace dobrix::widgets {

// A list menu's measures in points at font size f and scale s, with u = f / 20.
struct ListMetrics {
  float row = 0.0f;      // 26·u·s
  float margin = 0.0f;   // 4·u·s above the first row and below the last
  float inset = 0.0f;    // 12·u·s from the left edge to the text
  float padding = 0.0f;  // 24·u·s added to the widest item

  static ListMetrics of(MenuFontSize font, float scale);
};

// The rows a menu of `count` items shows: at most `rows`, at least one when there are items.
std::size_t shown_rows(std::size_t count, MenuRows rows);

// Where a panel of `width` × `height` stands inside `area`: below its anchor (or above with
// `above`), flipped to the other side when it does not fit, then pushed left and up to stay in
// the area, never past its left or top edge.
varne::Rect place_menu(const varne::Rect& area, const varne::Rect& anchor, float width,
                       float height, bool above);

// The largest scroll offset of `count` rows of height `row` showing `shown` at a time.
float max_scroll(std::size_t count, std::size_t shown, float row);
// The offset a menu opens at: the checked row in the middle, within [0, largest].
float opening_scroll(std::optional<std::size_t> checked, std::size_t shown, float row,
                     float largest);
// The offset after a wheel movement of `dy` points (positive scrolls up), at most two rows at a
// time, within [0, largest].
float wheel_scroll(float offset, float dy, float row, float largest);

}  // namespace dobrix::widgets
