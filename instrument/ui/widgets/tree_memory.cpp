#include "instrument/ui/widgets/tree_memory.h"

#include <algorithm>
#include <utility>

#include "framework/ui/ui_context.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/list_menu_geometry.h"
#include "instrument/ui/widgets/menu_sizes.h"
#include "instrument/ui/widgets/tree_ids.h"

namespace dobrix::widgets {
namespace {

// The frame draws both tree menus at this font size and never with more rows than this.
constexpr MenuFontSize kTreeFont{14.0f};
constexpr MenuRows kTreeRows{18};

}  // namespace

std::optional<MenuPath> menu_trail(const varne::Ui& ui) {
  const MenuPath* trail = ui.context().get_temp<MenuPath>(tree_trail_id().value());
  if (trail == nullptr) return std::nullopt;
  return *trail;
}

void store_trail(const varne::Ui& ui, MenuPath trail) {
  ui.context().insert_temp(tree_trail_id().value(), std::move(trail));
}

float stored_tree_offset(const varne::Ui& ui, varne::WidgetId scroll_id) {
  const float* offset = ui.context().get_temp<float>(scroll_id.value());
  return offset == nullptr ? 0.0f : *offset;
}

void store_tree_offset(const varne::Ui& ui, varne::WidgetId scroll_id, float offset) {
  ui.context().insert_temp(scroll_id.value(), offset);
}

float reveal_offset(std::size_t row, std::size_t count, float scale) {
  if (count == 0) return 0.0f;
  // Rows and stored offsets are scaled points, so the row height is too.
  const float r = ListMetrics::of(kTreeFont, scale >= 0.05f ? scale : 0.05f).row;
  const std::size_t shown = shown_rows(count, kTreeRows);
  const float largest = max_scroll(count, shown, r);
  // The row after the revealed one goes to the bottom of the shown rows.
  const std::size_t last = std::min(row + 1, count - 1);
  const std::size_t rows_above = last > shown - 1 ? last - (shown - 1) : 0;
  const float wanted = r * static_cast<float>(rows_above);
  return std::min(wanted, largest);
}

void reveal_menu_trail(const varne::Ui& ui, std::size_t row, std::size_t count) {
  if (count == 0) return;
  store_tree_offset(ui, tree_scroll_id({}), reveal_offset(row, count, theme::scale()));
  const std::size_t folder[] = {row};
  store_tree_offset(ui, tree_scroll_id(folder), 0.0f);
}

}  // namespace dobrix::widgets
