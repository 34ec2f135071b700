#pragma once

#include <cstddef>
#include <span>

#include "framework/ui/widget_id.h"

namespace dobrix::widgets {

// The keys of the tree menus in the toolkit's temporary memory and interactions. Equal paths give
// equal ids; the families differ, so the two kinds of key never meet.
varne::WidgetId tree_scroll_id(std::span<const std::size_t> path);  // a panel's scroll offset
varne::WidgetId tree_panel_id(std::span<const std::size_t> path);   // a panel's click guard
// The open trail, one key for both tree menus: only one is open at a time.
varne::WidgetId tree_trail_id();

}  // namespace dobrix::widgets
