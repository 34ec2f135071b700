/*
 * Draws four consecutive modulation slots of the selected sound, starting at view.mod_scroll, and
 * writes edits straight into that sound. The wheel is handled before the rows and the scroll bar
 * after them; both move mod_scroll and close an open source or destination menu. The view carries
 * what must last between frames: the scroll row, the dragged or typed field and the open menu.
 * Source and destination cells only toggle menus, while controller numbers and amounts are edited
 * in place, the amounts through the host as well.
 */
#include "instrument/ui/pages/matrix_panel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/ui/response.h"
#include "framework/ui/ui_pass.h"
#include "instrument/core/value_text.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/macros/macro_lists.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/sound/bound_field.h"
#include "instrument/ui/sound/page_look.h"
#include "instrument/ui/sound/panel_field.h"
#include "instrument/ui/sound/value_fields.h"
#include "instrument/ui/strings/modulation.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/buttons.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/icon_choice.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/typed_text.h"
#include "instrument/ui/wires/wire_geometry.h"
#include "instrument/ui/wires/wire_ink.h"
#include "instrument/ui/wires/wire_rules.h"

namespace dobrix::sound {
namespace {

constexpr varne::Point kMatrixAt{60.0f, 769.0f};
// Highest first row that still fills the four lines: with 32 slots it is 28, which shows the rows
// numbered 29 to 32.
constexpr std::int32_t kLastScroll = kModSlots - 4;
constexpr float kTrackX = 482.0f;
constexpr float kTrackY = 29.0f;
constexpr float kTrackW = 6.0f;
constexpr float kTrackH = 135.0f;
// The thumb has a fixed height, so its travel is 135 - 28 = 107 units.
constexpr float kThumbH = 28.0f;

// The right and bottom edges are outside, so a point on the border of two touching rectangles
// belongs to one of them only.
bool inside(const varne::Rect& r, varne::Point p) {
  return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1;
}

// These menus belong to a slot and hang from its cell; once the rows scroll, that cell shows
// another slot. Menus of other kinds stay open.
void close_row_menus(View& view) {
  if (!view.menu) return;
  if (view.menu->kind.as<MenuKind::ModSource>() == nullptr &&
      view.menu->kind.as<MenuKind::ModDest>() == nullptr) {
    return;
  }
  view.menu.reset();
  view.menu_fresh = false;
}

// One notch moves one row; the matrix keeps the delta so nothing under it scrolls too.
void matrix_wheel(const varne::Ui& ui, View& view, const Panel& panel) {
  const std::optional<varne::Point> pointer = ui.hover_pos();
  // Covers the four rows, which end at 163, but not the bar at 482.
  if (!pointer || !inside(panel.rect(0.0f, 26.0f, 471.0f, 140.0f), *pointer)) return;
  // Returns without consuming, which leaves the wheel to the menu under the pointer.
  if (view.menu_rect && inside(*view.menu_rect, *pointer)) return;
  const float dy = ui.scroll_delta().y;
  // Movements of 1 or less are ignored, and a larger one moves a single row whatever its size: a
  // delta of -30 takes row 5 to 6. At either end the clamp holds the row, yet the menus still
  // close. During a drag the row stays put, but the delta is consumed all the same.
  if (!view.dragging && std::fabs(dy) > 1.0f) {
    view.mod_scroll = std::clamp(view.mod_scroll + (dy <= 0.0f ? 1 : -1), 0, kLastScroll);
    close_row_menus(view);
  }
  ui.consume_scroll();
}

void scroll_bar(const varne::Ui& ui, View& view, const Panel& panel) {
  const float s = theme::scale();
  const varne::Rect track = panel.rect(kTrackX, kTrackY, kTrackW, kTrackH);
  ui.painter().rect_filled(track, theme::fade(theme::TEXT, 0x28));
  const float available = std::max(kTrackH - kThumbH, 1.0f);
  // Spreads the scroll range over the thumb's travel: row 14 of 28 gives 29 + 0.5 * 107 = 82.5.
  const float thumb_top =
      kTrackY + static_cast<float>(view.mod_scroll) / static_cast<float>(kLastScroll) * available;
  const varne::Rect thumb = panel.rect(kTrackX, thumb_top, kTrackW, kThumbH);
  ui.painter().rect_filled(thumb, theme::TEXT);

  const varne::WidgetId id = varne::WidgetId::of("mod-scroll");
  // The area that takes the pointer is 16 wide around the 6 wide track, from 477 to 493, so it is
  // easier to hit.
  const varne::Rect area = panel.rect(kTrackX + kTrackW * 0.5f - 8.0f, kTrackY, 16.0f, kTrackH);
  const varne::Response r = ui.interact(id, area, varne::Sense::click_and_drag());
  const std::optional<varne::Point> pointer = ui.hover_pos();
  if (r.drag_started && r.interact_pos) {
    view.dragging = id;
    const float y = r.interact_pos->y;
    // Remembers where on the thumb it was grabbed, in unscaled units, so it doesn't jump under the
    // pointer. A press elsewhere on the track uses half the thumb, 14, which centres the thumb on
    // the pointer.
    view.drag_acc = (y >= thumb.y0 && y < thumb.y1) ? (y - thumb.y0) / s : kThumbH * 0.5f;
  }
  // The starting frame counts too, so a press on the bare track moves the rows at once.
  if (view.dragging == id && (r.drag_started || r.dragged)) {
    const float y = r.interact_pos ? r.interact_pos->y : (pointer ? pointer->y : track.y0);
    const float pos = std::clamp((y - track.y0) / s - view.drag_acc, 0.0f, available);
    // Rounds to the nearest row: a position of 53.5 out of 107 gives row 14. One row is about 3.8
    // units of travel.
    const auto row = static_cast<std::int32_t>(
        std::clamp(std::round(pos / available * static_cast<float>(kLastScroll)), 0.0f,
                   static_cast<float>(kLastScroll)));
    // Menus close only when the row really changes, not on small movements within one row.
    if (row != view.mod_scroll) {
      view.mod_scroll = row;
      close_row_menus(view);
    }
  }
  // Clears only its own drag; another widget's id in view.dragging stays.
  if (r.drag_stopped && view.dragging == id) view.dragging.reset();
}

// Which cable modulates row `n`'s amount shows in its number, while the wires are shown.
varne::Color32 row_color(const View& view, const Sound& sound, std::size_t n) {
  if (!view.wires_shown) return TEXT60;
  // If several slots modulate the same amount, the lowest one gives the colour. Sources without a
  // jack are passed over.
  for (std::size_t j = 0; j < sound.mods.size(); ++j) {
    const ModSlot& slot = sound.mods[j];
    if (wires::has_jack(slot.source.kind) && slot.dest.kind == ModDestKind::ModAmount &&
        slot.dest.index == n) {
      return wires::color_of(j, slot.wire);
    }
  }
  return TEXT60;
}

// The row's number; Alt-click on it empties the row, dropping its typed or dragged fields and
// its open menus first. A plain click does nothing, so the hand shows only with Alt held.
void row_number_cell(const varne::Ui& ui, View& view, Sound& sound, HostSurface& host,
                     std::size_t pad, const varne::Rect& cell, std::size_t n, bool& changed) {
  centred_label(ui, cell, std::to_string(n + 1), row_color(view, sound, n));
  const bool alt = ui.modifiers().alt;
  // An empty row has nothing to clear, so it shows no hand even with Alt held.
  if (alt && sound.mods[n] != ModSlot{}) widgets::hand_hover(ui, cell);
  const varne::Response r = ui.interact(panel_id("mrow", n), cell, varne::Sense::click_only());
  if (!r.clicked() || !alt) return;
  // These ids must match the ones given to the controller field in source_cell and the amount
  // field in matrix_panel, or an open entry would outlive the cleared row.
  for (const varne::WidgetId field : {panel_id("cc", n), panel_id("mamt", n)}) {
    if (view.typing == field) view.typing.reset();
    if (view.dragging == field) view.dragging.reset();
  }
  if (view.menu && (view.menu->kind == MenuKind(MenuKind::ModSource{n}) ||
                    view.menu->kind == MenuKind(MenuKind::ModDest{n}))) {
    view.menu.reset();
    view.menu_fresh = false;
  }
  if (wires::clear_mod_row(view, sound.mods, host, pad, n)) changed = true;
}

void source_cell(const varne::Ui& ui, View& view, const Patch& kit, std::size_t pad,
                 const varne::Rect& rect, std::size_t n, ModSlot& slot, bool& changed) {
  const bool plate = !view.wire_drag.active();
  if (slot.source.kind == ModSourceKind::Cc) {
    widgets::face(ui, rect, strings::modulation::source(ModSourceKind::Cc, 0, slot.cc),
                  widgets::ICONS_NONE, 0, true, plate, theme::TEXT);
    const float s = theme::scale();
    // The cell is split in two: the left 120 units edit the controller number and the remaining 24
    // open the source menu. The rectangle is already scaled, so the 120 must be scaled as well.
    const varne::Rect field{rect.x0, rect.y0, rect.x0 + 120.0f * s, rect.y1};
    slot.cc = static_cast<std::uint8_t>(edit_i32_parsed(ui, view, panel_id("cc", n), field, slot.cc,
                                                        0, 127, 1, "", theme::TEXT, false,
                                                        widgets::parse_i32, changed));
    const varne::Rect caret{rect.x0 + 120.0f * s, rect.y0, rect.x1, rect.y1};
    // The menu hangs from the whole cell, not from this narrow part, so it opens in the same place
    // as for other sources.
    if (widgets::click(ui, panel_id("msrc-caret", n), caret)) {
      view.toggle_menu(MenuKind::ModSource{n}, rect);
    }
    // Leaves before the click area below, which would cover the number field.
    return;
  }
  const bool off = slot.source.kind == ModSourceKind::Off;
  const std::string label = macros::mod_choice_label(kit, pad, ModSourceChoice{slot.source, 0});
  widgets::face(ui, rect, label, widgets::ICONS_NONE, 0, true, plate, off ? TEXT60 : theme::TEXT);
  if (widgets::click(ui, panel_id("msrc", n), rect)) {
    view.toggle_menu(MenuKind::ModSource{n}, rect);
  }
}

}  // namespace

void matrix_panel(varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz&,
                  varne::Point origin, bool& changed) {
  const std::size_t pad = view.pad;
  Sound& sound = kit.sounds.at(pad);
  const auto s = static_cast<std::uint8_t>(pad);
  const Panel panel{origin, kMatrixAt};
  const varne::Color32 c = sound_color(sound);
  const varne::Color32 c60 = theme::fade(c, ALPHA60);

  column_header(ui, panel, 24.0f, 144.0f, "source", c60);
  column_header(ui, panel, 204.0f, 170.0f, "dest", c60);
  column_header(ui, panel, 384.0f, 84.0f, "amount", c60);

  // Must run before the rows, so they are drawn at the new position in this same frame.
  matrix_wheel(ui, view, panel);

  for (std::size_t r = 0; r < 4; ++r) {
    // Ids and menus below use the slot number, not the line on screen, so an open field stays with
    // its slot when the rows scroll.
    const std::size_t n = static_cast<std::size_t>(view.mod_scroll) + r;
    if (n >= static_cast<std::size_t>(kModSlots)) break;
    ModSlot& slot = sound.mods[n];
    const float y = 29.0f + 36.0f * static_cast<float>(r);
    row_number_cell(ui, view, sound, host, pad, panel.rect(0.0f, y, 20.0f, 26.0f), n, changed);

    source_cell(ui, view, kit, pad, panel.rect(24.0f, y, 144.0f, 26.0f), n, slot, changed);

    const bool dest_off = slot.dest.kind == ModDestKind::Off;
    centred_label(ui, panel.rect(180.0f, y, 16.0f, 26.0f), ">", dest_off ? TEXT20 : theme::TEXT);
    const varne::Rect dest = panel.rect(204.0f, y, 170.0f, 26.0f);
    widgets::face(ui, dest, strings::modulation::dest(slot.dest), widgets::ICONS_NONE, 0, true,
                  !view.wire_drag.active(), dest_off ? TEXT60 : theme::TEXT);
    if (widgets::click(ui, panel_id("mdst", n), dest)) {
      view.toggle_menu(MenuKind::ModDest{n}, dest);
    }

    // With no destination the amount still edits and reaches the host: only its text goes.
    const ParamKey key = ParamKey::mod_amount(s, static_cast<std::uint8_t>(n));
    // The number drawn and edited is the one bound_value returns for this key, and the result goes
    // back into the slot on each pass.
    const std::int32_t shown = bound_value(host, key, slot.amount);
    const std::string text = dest_off ? "- --- +" : "- " + fmt_000(shown) + " +";
    slot.amount = edit_bound(ui, view, panel_id("mamt", n), panel.rect(384.0f, y, 84.0f, 26.0f),
                             shown, -127, 127, 0, text, dest_off ? TEXT20 : theme::TEXT, key, host,
                             widgets::parse_i32, changed);
  }
  // Runs after the rows, so a drag here shows in them from the next frame.
  scroll_bar(ui, view, panel);
  widgets::group_title(ui, panel.rect(0.0f, 173.0f, 495.0f, 19.0f), "modulation", c);
}

}  // namespace dobrix::sound
