/*
 * Turns the pointer's position into the trail of open submenus: trail_from_pointer searches the
 * panels from the deepest up, using row_at for the hit.
 */
#include "instrument/ui/widgets/tree_pointer.h"

namespace dobrix::widgets {

std::optional<std::size_t> row_at(const TreePanel& panel, varne::Point p) {
  for (std::size_t i = 0; i < panel.rows.size(); ++i) {
    const varne::Rect& row = panel.rows[i];
    // The height test comes first so that a row scrolled out of view cannot be hit.
    if (row.height() >= 1.0f && row.contains(p)) return i;
  }
  return std::nullopt;
}

MenuPath trail_from_pointer(std::span<const MenuNode> roots, std::span<const TreePanel> panels,
                            std::optional<varne::Point> hover, const MenuPath& trail) {
  if (!hover) return trail;
  for (auto panel = panels.rbegin(); panel != panels.rend(); ++panel) {
    if (const std::optional<std::size_t> j = row_at(*panel, *hover)) {
      const std::optional<std::span<const MenuNode>> level = level_at(roots, panel->path);
      if (!level || *j >= level->size()) return trail;
      MenuPath next = panel->path;
      const MenuNode& node = (*level)[*j];
      if (node.enabled && !node.children.empty()) next.push_back(*j);
      return next;
    }
    // A margin ends the search too, so a shallower panel lying under it gets no hit.
    if (panel->rect.contains(*hover)) return trail;
  }
  return trail;
}

}  // namespace dobrix::widgets
