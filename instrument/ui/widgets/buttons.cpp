/*
 * Builds text controls from three steps: measure the label, paint the hover mark and text, then
 * register the rectangle for clicks. `toggle` does all three and ends in `click`, while `face`
 * only measures and paints. The whole of `rect` answers the pointer, even where the text covers
 * just a part of it.
 */
#include "instrument/ui/widgets/buttons.h"

#include <algorithm>
#include <optional>

#include "framework/ui/response.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/icons/draw.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/icon_choice.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::widgets {
namespace {

constexpr float kButtonSize = 20.0f;
// 153 of 255, an opacity of 0.6.
constexpr std::uint8_t kOffAlpha = 0x99;
constexpr float kFaceGap = 4.0f;
constexpr std::string_view kArrow = "\u25bc";

}  // namespace

bool click(const varne::Ui& ui, varne::WidgetId id, const varne::Rect& rect) {
  hand_hover(ui, rect);
  return ui.interact(id, rect, varne::Sense::click_only()).clicked();
}

bool toggle(const varne::Ui& ui, varne::WidgetId id, const varne::Rect& rect,
            std::string_view label, bool on, varne::Color32 color) {
  const float w = text_width(ui, label, kButtonSize);
  const float cx = (rect.x0 + rect.x1) * 0.5f;
  const float cy = (rect.y0 + rect.y1) * 0.5f;
  // Painted before the label so that the label lies on top.
  hover_span(ui, rect, color, cx - w * 0.5f, w);
  ui.painter().text_aligned({cx, cy}, varne::Align::Center, varne::Align::Center,
                            on ? color : theme::fade(color, kOffAlpha), label,
                            mono_font(kButtonSize));
  return click(ui, id, rect);
}

varne::Rect face(const varne::Ui& ui, const varne::Rect& rect, std::string_view label,
                 std::uint8_t icon_set, std::uint8_t icon_index, bool right_aligned, bool hover,
                 varne::Color32 color) {
  const float s = theme::scale();
  const float w = text_width(ui, label, kButtonSize);
  const float a = text_width(ui, kArrow, kButtonSize);
  const float g = kFaceGap * s;
  const float icon_w = ICON_BOX_WIDTH * s;
  const std::optional<icons::Icon> icon = icon_choice(icon_set, icon_index);
  // The icon brings a second gap with it; without an icon a single gap parts label and arrow.
  const float total = icon ? w + g + icon_w + g + a : w + g + a;
  const float cy = (rect.y0 + rect.y1) * 0.5f;

  float x = 0.0f;
  if (right_aligned) {
    // With a rectangle from 100 to 200, a total of 60 starts at 140. A total of 120 would start at
    // 80, is held at 100 and runs past the right edge instead.
    x = std::max(rect.x1 - total, rect.x0);
    if (hover) hover_plate(ui, rect, color);
  } else {
    x = std::max((rect.x0 + rect.x1) * 0.5f - total * 0.5f, rect.x0);
    if (hover) hover_span(ui, rect, color, x, total);
  }
  varne::Painter painter = ui.painter();
  const varne::FontId font = mono_font(kButtonSize);
  painter.text_aligned({x, cy}, varne::Align::Min, varne::Align::Center, color, label, font);
  // First the place after the label: the icon takes it if there is one, and the arrow then moves
  // on by the icon's width and a gap.
  float arrow_x = x + w + g;
  if (icon) {
    const float half_h = ICON_BOX_HEIGHT * s * 0.5f;
    icons::draw(ui, {arrow_x, cy - half_h, arrow_x + icon_w, cy + half_h}, *icon, color);
    arrow_x += icon_w + g;
  }
  return painter.text_aligned({arrow_x, cy}, varne::Align::Min, varne::Align::Center, color, kArrow,
                              font);
}

}  // namespace dobrix::widgets
