#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "instrument/ui/library/kit_catalog.h"
#include "instrument/ui/widgets/menu_node.h"

namespace dobrix::kits {

// The kit menu's rows as tree-menu nodes, each list with its own number column: a bank or
// program number right-aligned (or "---", or blanks) and a space, or nothing at all when no row
// of the list has a number. Only the top-level row `marked` is drawn marked.
std::vector<widgets::MenuNode> to_nodes(const std::vector<Item>& rows,
                                        std::optional<std::size_t> marked);

}  // namespace dobrix::kits
