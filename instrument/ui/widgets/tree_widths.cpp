/*
 * Works out row widths by adding up the measured parts, and a level's width as the largest of its
 * rows, remembering each level's result.
 */
#include "instrument/ui/widgets/tree_widths.h"

#include <algorithm>

#include "instrument/ui/widgets/icon_choice.h"

namespace dobrix::widgets {

float TreeWidths::row(const MenuNode& node) {
  float w = text_width_(node.label);
  if (!node.prefix.empty()) w += text_width_(node.prefix);
  if (icon_choice(node.icon_set, node.icon_index)) w += metrics_.icon_gap() + metrics_.icon_width();
  if (!node.children.empty()) {
    if (!mark_) mark_ = text_width_(" >");
    w += *mark_;
  }
  return w;
}

float TreeWidths::widest(std::span<const MenuNode> level) {
  // Address and size must both match: a shorter span starting at the same node is measured anew.
  for (const Level& known : levels_) {
    if (known.data == level.data() && known.size == level.size()) return known.widest;
  }
  float w = 0.0f;
  for (const MenuNode& node : level) w = std::max(w, row(node));
  levels_.push_back({level.data(), level.size(), w});
  return w;
}

}  // namespace dobrix::widgets
