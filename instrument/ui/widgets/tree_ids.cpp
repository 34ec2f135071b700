/*
 * Turns a panel's path into a widget id by starting from a family name and mixing in one row index
 * per level; the root panel's empty path leaves the family's id as it is.
 */
#include "instrument/ui/widgets/tree_ids.h"

#include <cstdint>
#include <string_view>

namespace dobrix::widgets {
namespace {

varne::WidgetId with_path(std::string_view family, std::span<const std::size_t> path) {
  varne::WidgetId id = varne::WidgetId::of(family);
  for (const std::size_t i : path) id = id.with(static_cast<std::int64_t>(i));
  return id;
}

}  // namespace

varne::WidgetId tree_scroll_id(std::span<const std::size_t> path) {
  return with_path("dobrix-tree-scroll", path);
}

varne::WidgetId tree_panel_id(std::span<const std::size_t> path) {
  return with_path("dobrix-tree", path);
}

varne::WidgetId tree_trail_id() { return varne::WidgetId::of("dobrix-preset-trail"); }

}  // namespace dobrix::widgets
