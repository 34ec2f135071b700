/*
 * Runs an open list menu for one frame: it places the panel, settles the scroll offset, draws the
 * rows in view and turns a click into an answer. Only the scroll offset is carried from frame to
 * frame, in the context's temporary storage; the caller says when the menu is fresh and acts on
 * the answer. Placement and scroll limits come from the geometry helpers, and drawing uses the
 * same rectangle that callers can ask for beforehand.
 */
#include "instrument/ui/widgets/list_menu.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/icons/draw.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/cursor.h"
#include "instrument/ui/widgets/icon_choice.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/list_menu_geometry.h"
#include "instrument/ui/widgets/pointer_hold.h"
#include "instrument/ui/widgets/popover.h"

namespace dobrix::widgets {
namespace {

constexpr float kIconGap = 6.0f;

// Only one list menu is open at a time, so one scroll key serves them all.
std::uint64_t scroll_key() { return varne::WidgetId::of("dobrix-menu-scroll").value(); }

// Must agree with how the row is drawn: label, gap, icon box. The label's width is already scaled,
// so only the icon part is multiplied: a label of 80 points at scale 2 gives 80 + (6 + 24) * 2 =
// 140.
float item_width(const varne::Ui& ui, const MenuItem& item, MenuFontSize font, float scale) {
  const float text = text_width(ui, item.label, font.value);
  return icon_choice(item.icon_set, item.icon_index) ? text + (kIconGap + ICON_BOX_WIDTH) * scale
                                                     : text;
}

std::optional<std::size_t> first_checked(const std::vector<MenuItem>& items) {
  const auto it =
      std::find_if(items.begin(), items.end(), [](const MenuItem& i) { return i.checked; });
  if (it == items.end()) return std::nullopt;
  return static_cast<std::size_t>(it - items.begin());
}

}  // namespace

varne::Rect menu_rect(const varne::Ui& ui, const varne::Rect& anchor,
                      const std::vector<MenuItem>& items, MenuRows rows, MenuFontSize font,
                      bool above) {
  const float s = theme::scale();
  const ListMetrics m = ListMetrics::of(font, s);
  float widest = 0.0f;
  for (const MenuItem& item : items) widest = std::max(widest, item_width(ui, item, font, s));
  // Five shown rows at font size 20 and scale 1 take 5 * 26 + 2 * 4 = 138 points.
  const float height = static_cast<float>(shown_rows(items.size(), rows)) * m.row + 2.0f * m.margin;
  return place_menu(ui.rect(), anchor, widest + m.padding, height, above);
}

MenuAnswer menu(const varne::Ui& ui, const varne::Rect& anchor, const std::vector<MenuItem>& items,
                varne::Color32 accent, bool fresh, MenuFontSize font, MenuRows rows, bool above) {
  const float s = theme::scale();
  const ListMetrics m = ListMetrics::of(font, s);
  const varne::Rect r = menu_rect(ui, anchor, items, rows, font, above);
  paint_popover(ui, r, varne::WidgetId::of("dobrix-menu"));

  const float largest = max_scroll(items.size(), shown_rows(items.size(), rows), m.row);
  float offset = 0.0f;
  // A fresh menu must not read the stored offset, since the shared key may still hold the one
  // another menu left.
  if (fresh) {
    offset = opening_scroll(first_checked(items), shown_rows(items.size(), rows), m.row, largest);
  } else if (const float* stored = ui.context().get_temp<float>(scroll_key())) {
    offset = *stored;
  }
  const std::optional<varne::Point> hover = ui.hover_pos();
  if (!fresh && hover && r.contains(*hover)) {
    offset = wheel_scroll(offset, ui.scroll_delta().y, m.row, largest);
    // Consumed even when the list is already at its end, so the rest of the movement does not
    // scroll something else.
    ui.consume_scroll();
  }
  // Stored in the fresh frame too, so that the next frame goes on from the opening position.
  ui.context().insert_temp(scroll_key(), offset);

  const std::optional<varne::Point> click = ui.click_pos();
  const bool held = wav_held(ui);
  MenuAnswer answer;
  {
    // One point inside the panel on each side, which keeps scrolled rows off its border.
    const varne::Rect clip{r.x0 + 1.0f, r.y0 + 1.0f, r.x1 - 1.0f, r.y1 - 1.0f};
    varne::Painter painter = ui.painter();
    const varne::Painter::Clip clipped = painter.clip(clip);
    const varne::FontId text_font = mono_font(font.value);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const MenuItem& item = items[i];
      const float top = r.y0 + m.margin + static_cast<float>(i) * m.row - offset;
      // The part of the row inside the clip serves for both hover and click, so the hidden part of
      // a half-scrolled row cannot be picked.
      const varne::Rect visible{clip.x0, std::max(top, clip.y0), clip.x1,
                                std::min(top + m.row, clip.y1)};
      // A row scrolled fully out has a negative height here; slivers under one point are neither
      // drawn nor pickable.
      if (visible.height() < 1.0f) continue;
      if (item.enabled && hover && visible.contains(*hover)) {
        painter.rect_filled(visible, MENU_HOVER);
        if (!held) request_cursor(ui, CURSOR_HAND);
      }
      const varne::Color32 color = !item.enabled  ? theme::TEXT_DISABLED
                                   : item.checked ? accent
                                                  : theme::TEXT;
      const float cy = top + m.row / 2.0f;
      const varne::Rect label =
          painter.text_aligned({r.x0 + m.inset, cy}, varne::Align::Min, varne::Align::Center, color,
                               item.label, text_font);
      if (const std::optional<icons::Icon> icon = icon_choice(item.icon_set, item.icon_index)) {
        const float x = label.x1 + kIconGap * s;
        const float half_h = ICON_BOX_HEIGHT * s / 2.0f;
        icons::draw(ui, {x, cy - half_h, x + ICON_BOX_WIDTH * s, cy + half_h}, *icon, color);
      }
      if (!fresh && item.enabled && click && visible.contains(*click)) {
        answer = MenuAnswer::picked(i);
      }
    }
  }

  // A click without a position is judged at the anchor's centre, so it closes the menu unless the
  // panel covers that point. A pick is not overwritten, because the row's visible part lies inside
  // the panel, and a click on a disabled row or a margin leaves the menu open.
  if (!fresh && ui.any_click()) {
    const varne::Point at = click.value_or(
        varne::Point{(anchor.x0 + anchor.x1) / 2.0f, (anchor.y0 + anchor.y1) / 2.0f});
    if (!r.contains(at)) answer = MenuAnswer::closed();
  }
  return answer;
}

}  // namespace dobrix::widgets
