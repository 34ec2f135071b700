#pragma once

#include <optional>
#include <span>

#include "framework/ui/painter.h"
#include "instrument/ui/widgets/menu_node.h"
#include "instrument/ui/widgets/tree_panel.h"

namespace dobrix::widgets {

// The trail the pointer asks for: over a row of a panel (the deepest panel first), that panel's
// path, followed by the row when it is an enabled folder, so pointing at a plain row closes the
// submenus below its panel. Anywhere else (a panel's margin or border, between or beyond the
// panels, no pointer) the trail stays as it is, so submenus stay open while the pointer travels.
MenuPath trail_from_pointer(std::span<const MenuNode> roots, std::span<const TreePanel> panels,
                            std::optional<varne::Point> hover, const MenuPath& trail);

// The first row in view (at least 1 point high) of `panel` that holds `p`, edges included.
std::optional<std::size_t> row_at(const TreePanel& panel, varne::Point p);

}  // namespace dobrix::widgets
