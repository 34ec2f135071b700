#pragma once

#include <vector>

#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/widgets/menu_node.h"
#include "instrument/ui/widgets/tree_ids.h"

namespace dobrix::widgets {

// One laid-out column of a tree menu, made afresh every frame.
struct TreePanel {
  // One per node of the panel's level, in order, already cut to the panel's inside; a row
  // scrolled out of view is less than 1 point high (possibly negative).
  std::vector<varne::Rect> rows;
  // The trail prefix that leads here; empty for the root panel.
  MenuPath path;
  varne::WidgetId scroll_id = tree_scroll_id({});
  varne::Rect rect;
  float largest_offset = 0.0f;  // points
  float row_height = 0.0f;      // points

  bool operator==(const TreePanel&) const = default;
};

}  // namespace dobrix::widgets
