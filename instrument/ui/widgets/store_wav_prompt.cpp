/*
 * Measures, lays out, paints and answers in a single call, keeping nothing between frames. Unlike
 * the shared button popovers, it does not take a click outside as cancelling, so only a button or
 * Escape settles the question.
 */
#include "instrument/ui/widgets/store_wav_prompt.h"

#include <optional>
#include <string>

#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/popover.h"
#include "instrument/ui/widgets/popover_layout.h"
#include "instrument/ui/widgets/popover_parts.h"

namespace dobrix::widgets {
namespace {

// The same constants are measured and drawn, so the buttons always have room for their labels.
constexpr std::string_view kSave = "[save file]";
constexpr std::string_view kCancel = "[cancel loading]";

}  // namespace

std::uint8_t store_wav_prompt(const varne::Ui& ui, std::string_view message,
                              varne::Color32 first_color, bool fresh, bool escape) {
  const float s = theme::scale();
  const varne::Rect area = ui.rect();
  PopoverSpec spec;
  spec.lines = {popover_text_width(ui, message)};
  spec.labels = {popover_text_width(ui, kSave), popover_text_width(ui, kCancel)};
  // The message is later shortened to the content width this limit leads to; a 300-point area at
  // scale 1 allows 260.
  spec.max_content = area.width() - 2.0f * POPOVER_MARGIN * s;
  spec.placement = Placement::CentredInside;
  spec.area = area;
  spec.scale = s;
  const PopoverLayout layout = layout_popover(spec);

  paint_popover(ui, layout.rect, varne::WidgetId::of("dobrix-store-wav"));
  centred_text(ui, layout.lines[0], fit_middle(ui, message, layout.content_width),
               theme::TEXT_DIM);
  popover_button(ui, layout.buttons[0], kSave, first_color);
  popover_button(ui, layout.buttons[1], kCancel, theme::TEXT);

  // Escape wins over `fresh`; a fresh prompt ignores this frame's click.
  if (fresh || escape) return escape ? STORE_CANCEL : STORE_NO_ANSWER;
  // With no fallback, a click reported without a position answers nothing.
  const std::optional<varne::Point> at = click_position(ui, std::nullopt);
  if (!at) return STORE_NO_ANSWER;
  if (layout.buttons[0].contains(*at)) return STORE_SAVE;
  if (layout.buttons[1].contains(*at)) return STORE_CANCEL;
  return STORE_NO_ANSWER;
}

}  // namespace dobrix::widgets
