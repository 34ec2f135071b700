#pragma once

#include <cstddef>
#include <optional>

#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/widgets/menu_node.h"

namespace dobrix::widgets {

// The trail of the open tree menu as the last frame left it; none before any.
std::optional<MenuPath> menu_trail(const varne::Ui& ui);
void store_trail(const varne::Ui& ui, MenuPath trail);

// Scrolls the root panel of a tree menu of `count` rows so that root row `row` shows with one row
// below it, and scrolls that row's submenu to its top. For the frame that reopens a tree menu on
// a folder just added: it stores the trail [row] first and holds it.
void reveal_menu_trail(const varne::Ui& ui, std::size_t row, std::size_t count);
// The root panel's offset that reveal gives at `scale`: the row after `row` at the bottom of the
// shown rows, within the largest offset; 0 for an empty menu.
float reveal_offset(std::size_t row, std::size_t count, float scale);

// The scroll offset stored under a panel's scroll id, in points (0 when none).
float stored_tree_offset(const varne::Ui& ui, varne::WidgetId scroll_id);
void store_tree_offset(const varne::Ui& ui, varne::WidgetId scroll_id, float offset);

}  // namespace dobrix::widgets
