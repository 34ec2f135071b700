/*
 * Measures and draws the popovers' texts at one shared size, so that the widths given to the
 * layout match what is painted later. A button is built from these parts plus the hover helpers,
 * and only draws: its click is judged by the caller through the click position.
 */
#include "instrument/ui/widgets/popover_parts.h"

#include "framework/ui/ui_pass.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::widgets {

float popover_text_width(const varne::Ui& ui, std::string_view text) {
  return text_width(ui, text, POPOVER_TEXT);
}

varne::Rect centred_text(const varne::Ui& ui, const varne::Rect& band, std::string_view text,
                         varne::Color32 color) {
  const varne::Point c = centre_of(band);
  // An empty text still answers a box, of no size, at the band's centre.
  if (text.empty()) return {c.x, c.y, c.x, c.y};
  return ui.painter().text_aligned(c, varne::Align::Center, varne::Align::Center, color, text,
                                   mono_font(POPOVER_TEXT));
}

varne::Rect text_from(const varne::Ui& ui, float x, const varne::Rect& band, std::string_view text,
                      varne::Color32 color) {
  return ui.painter().text_aligned({x, centre_of(band).y}, varne::Align::Min,
                                   varne::Align::Center, color, text, mono_font(POPOVER_TEXT));
}

void popover_button(const varne::Ui& ui, const varne::Rect& button, std::string_view label,
                    varne::Color32 color) {
  const float w = popover_text_width(ui, label);
  // The span starts where the centred label does: a label of 40 around x 100 gives 80.
  hover_span(ui, button, color, centre_of(button).x - w * 0.5f, w);
  centred_text(ui, button, label, color);
  hand_hover(ui, button);
}

std::optional<varne::Point> click_position(const varne::Ui& ui,
                                           std::optional<varne::Point> fallback) {
  if (!ui.any_click()) return std::nullopt;
  if (const std::optional<varne::Point> pos = ui.click_pos()) return pos;
  // Reached only after a click was reported, so the fallback never makes up a click.
  return fallback;
}

}  // namespace dobrix::widgets
