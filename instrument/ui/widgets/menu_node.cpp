/*
 * Follows row indices down a tree menu; the result views the nodes' own children, so it must not
 * outlive or survive changes to them.
 */
#include "instrument/ui/widgets/menu_node.h"

namespace dobrix::widgets {

std::optional<std::span<const MenuNode>> level_at(std::span<const MenuNode> roots,
                                                  std::span<const std::size_t> path) {
  std::span<const MenuNode> level = roots;
  for (const std::size_t i : path) {
    if (i >= level.size()) return std::nullopt;
    level = level[i].children;
  }
  return level;
}

}  // namespace dobrix::widgets
