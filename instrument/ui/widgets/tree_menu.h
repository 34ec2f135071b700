#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/widgets/menu_node.h"
#include "instrument/ui/widgets/menu_sizes.h"
#include "instrument/ui/widgets/tree_answer.h"
#include "instrument/ui/widgets/tree_panel.h"

namespace dobrix::widgets {

// The panels of a tree menu over `roots` with the submenus of `trail` open, inside the region,
// the root first, with the scroll offsets stored for them.
std::vector<TreePanel> layout_panels(const varne::Ui& ui, const varne::Rect& anchor,
                                     std::span<const MenuNode> roots, const MenuPath& trail,
                                     MenuRows max_rows, MenuFontSize font, bool above);

// The room a tree menu with that trail takes: the smallest rectangle covering all its panels.
// The frame reserves it before drawing the pages.
varne::Rect menu_tree_rect(const varne::Ui& ui, const varne::Rect& anchor,
                           std::span<const MenuNode> roots, const MenuPath& trail,
                           MenuRows max_rows, MenuFontSize font, bool above);

// Draws the open tree menu, on top of the pages, and answers a pick or a close. Hovering a folder
// opens its submenu beside it; each panel scrolls with the wheel on its own.
// - fresh: the menu opened in this frame: no submenu open, clicks ignored.
// - hold: keep the stored trail instead of following the pointer (the wheel still scrolls).
// - keep_on_click: a click outside the panels leaves the menu open.
TreeAnswer menu_tree(const varne::Ui& ui, const varne::Rect& anchor,
                     std::span<const MenuNode> roots, varne::Color32 accent, MenuFontSize font,
                     bool fresh, MenuRows max_rows, bool above, bool hold, bool keep_on_click);

}  // namespace dobrix::widgets
