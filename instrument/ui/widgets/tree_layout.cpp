/*
 * Computes where the panels of an open tree menu and their rows lie, from the root down, without
 * painting or storing anything. The loop builds one panel per level, then follows the trail's next
 * index into that row's children until the trail, the depth limit or an unusable row ends it. A
 * submenu is placed from its parent's finished rows, so the parent has to be laid out first.
 */
#include "instrument/ui/widgets/tree_layout.h"

#include <algorithm>

#include "instrument/ui/widgets/list_menu_geometry.h"
#include "instrument/ui/widgets/tree_ids.h"

namespace dobrix::widgets {
namespace {

// Beside the parent panel, overlapping it by a hairline; to its left when the right side has no
// room. Level with the opening row, moved up to fit the area's bottom.
varne::Rect submenu_rect(const varne::Rect& area, const varne::Rect& parent,
                         const varne::Rect& parent_row, float width, float height) {
  float left = parent.x1 - TreeMetrics::kHairline;
  if (left + width > area.x1) left = parent.x0 + TreeMetrics::kHairline - width;
  // A panel that fits on neither side starts at the area's left edge and may run past the right
  // one.
  left = std::max(area.x0, left);
  float top = parent_row.y0;
  if (top + height > area.y1) top = std::max(area.y1 - height, area.y0);
  top = std::max(area.y0, top);
  return {left, top, left + width, top + height};
}

}  // namespace

std::vector<TreePanel> layout_tree(const varne::Rect& area, const varne::Rect& anchor,
                                   std::span<const MenuNode> roots,
                                   std::span<const std::size_t> trail, MenuRows max_rows,
                                   const TreeMetrics& metrics, bool above, TreeWidths& widths,
                                   const StoredOffset& stored_offset) {
  std::vector<TreePanel> panels;
  std::span<const MenuNode> level = roots;
  const float r = metrics.list.row;
  for (;;) {
    const std::size_t depth = panels.size();
    const std::size_t count = level.size();
    const std::size_t shown = shown_rows(count, max_rows);
    const float width = widths.widest(level) + metrics.list.padding;
    const float height = metrics.panel_height(shown);

    TreePanel panel;
    panel.path.assign(trail.begin(), trail.begin() + static_cast<std::ptrdiff_t>(depth));
    panel.scroll_id = tree_scroll_id(panel.path);
    panel.rect = depth == 0 ? place_menu(area, anchor, width, height, above)
                            : submenu_rect(area, panels.back().rect,
                                           panels.back().rows[trail[depth - 1]], width, height);
    panel.row_height = r;
    panel.largest_offset = max_scroll(count, shown, r);
    // A stored offset can be larger than the menu now allows, so it is limited here before it
    // shifts the rows.
    const float offset = std::clamp(stored_offset(panel.scroll_id), 0.0f, panel.largest_offset);

    const varne::Rect& p = panel.rect;
    panel.rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      // Rows keep their index even when scrolled out: the clamping to the panel then leaves them
      // with a zero or negative height, which the height test below relies on.
      const float t = p.y0 + metrics.list.margin + static_cast<float>(i) * r - offset;
      panel.rows.push_back(
          {p.x0 + TreeMetrics::kHairline, std::max(t, p.y0 + TreeMetrics::kHairline),
           p.x1 - TreeMetrics::kHairline, std::min(t + r, p.y1 - TreeMetrics::kHairline)});
    }
    panels.push_back(std::move(panel));

    // The panel at depth 8 is kept and the loop stops after it, so there are nine at most.
    if (depth >= trail.size() || depth >= kDeepestTrail) break;
    const std::size_t k = trail[depth];
    // The index is tested before it is used, so a trail from an older menu just shows fewer
    // submenus.
    if (k >= count || panels.back().rows[k].height() < 1.0f || level[k].children.empty()) break;
    level = level[k].children;
  }
  return panels;
}

varne::Rect panels_bounds(std::span<const TreePanel> panels) {
  if (panels.empty()) return {};
  varne::Rect bounds = panels.front().rect;
  for (const TreePanel& panel : panels.subspan(1)) {
    bounds.x0 = std::min(bounds.x0, panel.rect.x0);
    bounds.y0 = std::min(bounds.y0, panel.rect.y0);
    bounds.x1 = std::max(bounds.x1, panel.rect.x1);
    bounds.y1 = std::max(bounds.y1, panel.rect.y1);
  }
  return bounds;
}

}  // namespace dobrix::widgets
