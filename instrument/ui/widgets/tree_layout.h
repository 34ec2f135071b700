#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/widgets/menu_node.h"
#include "instrument/ui/widgets/menu_sizes.h"
#include "instrument/ui/widgets/tree_metrics.h"
#include "instrument/ui/widgets/tree_panel.h"
#include "instrument/ui/widgets/tree_widths.h"

namespace dobrix::widgets {

// A tree menu shows the root and at most this many submenu levels below it.
inline constexpr std::size_t kDeepestTrail = 8;

// The scroll offset stored for the panel with that scroll id, in points (0 when none).
using StoredOffset = std::function<float(varne::WidgetId)>;

// The panels of a tree menu, the root first, for `trail` (the open submenus) inside `area`: the
// root placed against `anchor` as a list menu would be, each submenu beside the row that opened
// it. A submenu opens only for a row in view that has children.
std::vector<TreePanel> layout_tree(const varne::Rect& area, const varne::Rect& anchor,
                                   std::span<const MenuNode> roots,
                                   std::span<const std::size_t> trail, MenuRows max_rows,
                                   const TreeMetrics& metrics, bool above, TreeWidths& widths,
                                   const StoredOffset& stored_offset);

// The smallest rectangle covering every panel.
varne::Rect panels_bounds(std::span<const TreePanel> panels);

}  // namespace dobrix::widgets
