/*
 * Maps design units to the screen and draws the small pieces that the sound page's panels are
 * built from. Panel::rect does the mapping; headers and row numbers go through it, while labels
 * and selectors take a rectangle that is already on screen. Nothing is stored here: a selector's
 * click changes the View that is passed in.
 */
#include "instrument/ui/sound/page_look.h"

#include <string>
#include <utility>

#include "framework/ui/ui_pass.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/buttons.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::sound {
namespace {

constexpr float kHeaderSize = 15.0f;
constexpr float kHeaderHeight = 19.0f;
constexpr float kRowTextSize = 20.0f;
constexpr float kRowNumberWidth = 16.0f;
constexpr float kRowHeight = 26.0f;

}  // namespace

varne::Color32 sound_color(const Sound& sound) {
  return varne::Color32::rgb(sound.color.r, sound.color.g, sound.color.b);
}

// The theme scale applies to the panel's offset and size but not to `origin`, which is already in
// screen points. With scale 2, origin.x 10, at.x 60, x 32 and w 90, the left edge is 10 + 2 * 92 =
// 194 and the right edge 374.
varne::Rect Panel::rect(float x, float y, float w, float h) const {
  const float s = theme::scale();
  const float x0 = origin.x + s * (at.x + x);
  const float y0 = origin.y + s * (at.y + y);
  return {x0, y0, x0 + s * w, y0 + s * h};
}

void centred_label(const varne::Ui& ui, const varne::Rect& rect, std::string_view text,
                   varne::Color32 color) {
  ui.painter().text_aligned({(rect.x0 + rect.x1) * 0.5f, (rect.y0 + rect.y1) * 0.5f},
                            varne::Align::Center, varne::Align::Center, color, text,
                            widgets::mono_font(kRowTextSize));
}

void column_header(const varne::Ui& ui, const Panel& panel, float x, float w,
                   std::string_view text, varne::Color32 color) {
  const varne::Rect r = panel.rect(x, 0.0f, w, kHeaderHeight);
  ui.painter().text_aligned({(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f}, varne::Align::Center,
                            varne::Align::Center, color, text, widgets::mono_font(kHeaderSize));
}

void row_number(const varne::Ui& ui, const Panel& panel, float y, int n, varne::Color32 color) {
  centred_label(ui, panel.rect(0.0f, y, kRowNumberWidth, kRowHeight), std::to_string(n), color);
}

void selector(const varne::Ui& ui, View& view, const varne::Rect& rect, std::string_view label,
              std::uint8_t icon_set, std::uint8_t icon_index, varne::Color32 color,
              varne::WidgetId id, MenuKind menu) {
  widgets::face(ui, rect, label, icon_set, icon_index, false, true, color);
  // The face is drawn on each pass, and the menu is toggled only on a click. The rectangle goes
  // along so that the menu can be placed at this selector.
  if (widgets::click(ui, id, rect)) view.toggle_menu(std::move(menu), rect);
}

}  // namespace dobrix::sound
