/*
 * Wraps edit_bound for the panels' plain integer fields, supplying the step-mark label and the
 * integer parser, and builds indexed widget ids.
 */
#include "instrument/ui/sound/panel_field.h"

#include "instrument/ui/sound/bound_field.h"
#include "instrument/ui/widgets/typed_text.h"

namespace dobrix::sound {

std::int32_t panel_field(const varne::Ui& ui, View& view, HostSurface& host, varne::WidgetId id,
                         const varne::Rect& rect, std::int32_t shown, std::int32_t min,
                         std::int32_t max, std::int32_t reset, ValueText text, varne::Color32 color,
                         ParamKey key, bool& changed) {
  // Formatted from `shown`, the same number edit_bound receives, so text and value agree within a
  // pass.
  const std::string label = "- " + text(shown) + " +";
  return edit_bound(ui, view, id, rect, shown, min, max, reset, label, color, key, host,
                    widgets::parse_i32, changed);
}

varne::WidgetId panel_id(std::string_view family, std::size_t a) {
  return varne::WidgetId::of(family, {static_cast<std::int64_t>(a)});
}

// Two indices keep the cells of a grid apart, as in the mixer's sends, where the family name is
// shared by each row and column.
varne::WidgetId panel_id(std::string_view family, std::size_t a, std::size_t b) {
  return varne::WidgetId::of(family, {static_cast<std::int64_t>(a), static_cast<std::int64_t>(b)});
}

}  // namespace dobrix::sound
