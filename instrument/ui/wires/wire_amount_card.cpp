/*
 * Runs the small card that edits the amount of one modulation wire. Each call of amount_popover
 * first checks that the card's pad, row and wire still hold, then places the card beside its
 * control, paints it, runs the amount field and finally settles whether the card closes or the
 * wire goes. The open card is kept in view.wire_card between calls. The amount lives in the kit's
 * slot and, while the host automates, in a host parameter as well, so edits and removal must reach
 * both.
 */
#include "instrument/ui/wires/wire_amount_card.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/ui/response.h"
#include "framework/ui/ui_key.h"
#include "framework/ui/ui_pass.h"
#include "instrument/core/value_text.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/sound/value_fields.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/buttons.h"
#include "instrument/ui/widgets/cursor.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/plain_key.h"
#include "instrument/ui/widgets/pointer_hold.h"
#include "instrument/ui/widgets/typed_text.h"
#include "instrument/ui/wires/wire_geometry.h"
#include "instrument/ui/wires/wire_rules.h"

namespace dobrix::wires {
namespace {

constexpr float kWireButtonTextSize = 15.0f;
constexpr varne::Color32 kWireCardEdge = varne::Color32::premultiplied(90, 90, 90, 90);

// The slot still is the wire the card was opened on.
bool wire_unchanged(const ModSlot& slot, const WireCard& card) {
  // Source and destination must both match, since a slot can be cleared or given another wire
  // while the card is open; the card would then edit the wrong one.
  return slot.source.kind != ModSourceKind::Off && slot.source == card.source &&
         slot.dest.kind != ModDestKind::Off && slot.dest.eq(card.dest);
}

void wire_remove(View& view, Sound& sound, HostSurface& host, std::size_t pad, std::size_t row,
                 bool& changed) {
  close_card(view);
  sound.mods[row] = ModSlot{};
  // Clearing the slot changes the kit alone; the host holds its own amount, which has to be zeroed
  // separately.
  if (host.automates()) {
    host.set_plain(
        ParamKey::mod_amount(static_cast<std::uint8_t>(pad), static_cast<std::uint8_t>(row)), 0.0);
  }
  changed = true;
}

// Only draws the hover plate and the centred text; the caller tests the click on the same
// rectangle.
void wire_text_button(const varne::Ui& ui, const varne::Rect& rect, std::string_view text,
                      varne::Color32 color) {
  widgets::hover_plate(ui, rect, color);
  ui.painter().text_aligned({(rect.x0 + rect.x1) * 0.5f, (rect.y0 + rect.y1) * 0.5f},
                            varne::Align::Center, varne::Align::Center, color, text,
                            widgets::mono_font(kWireButtonTextSize));
}

// The amount field: bound to the host's parameter while it automates, else to the kit alone.
std::int32_t wire_amount_field(const varne::Ui& ui, View& view, ModSlot& slot, HostSurface& host,
                               std::size_t pad, std::size_t row, const varne::Rect& rect,
                               bool& changed) {
  // The id depends on the row alone, and finish_amount and the Enter test rebuild it the same way
  // to recognise this field's drag or typing.
  const varne::WidgetId id = amount_field_id(row);
  const ParamKey key =
      ParamKey::mod_amount(static_cast<std::uint8_t>(pad), static_cast<std::uint8_t>(row));
  if (!host.automates()) {
    const std::string text = "- " + fmt_000(slot.amount) + " +";
    return sound::edit_i32_parsed(ui, view, id, rect, slot.amount, -kMaxAmount, kMaxAmount, 0, text,
                                  theme::TEXT, true, widgets::parse_i32, changed);
  }
  const std::int32_t shown = sound::host_i32(host, key);
  const std::string text = "- " + fmt_000(shown) + " +";
  const std::int32_t v =
      sound::edit_host_parsed(ui, view, id, rect, shown, -kMaxAmount, kMaxAmount, 0, text,
                              theme::TEXT, key, host, widgets::parse_i32, changed);
  // The host is written only when the edit moved the value, so an idle frame sends nothing. The
  // caller stores the returned value in the slot, which keeps the kit in step with the host.
  if (v != shown) host.set_plain(key, v);
  return v;
}

}  // namespace

// Places the parts around the anchor first and shifts them together afterwards. With the anchor at
// (100, 100), scale 1 and button widths 30 and 60, the field spans x 58 to 142 and y 118 to 144,
// the buttons x 47 to 77 and 93 to 153 at y 152 to 178, and the card x 35 to 165 and y 106 to 190.
CardLayout card_layout(varne::Point anchor, float s, const varne::Rect& area, float ok_width,
                       float remove_width) {
  const float field_w = 84.0f * s;
  const float h = 26.0f * s;
  const float pad = 12.0f * s;
  const float gap = 16.0f * s;
  CardLayout l;
  l.field = {anchor.x - field_w * 0.5f, anchor.y + 18.0f * s, anchor.x + field_w * 0.5f,
             anchor.y + 18.0f * s + h};
  const float buttons_y = l.field.y1 + 8.0f * s;
  const float left = anchor.x - (ok_width + gap + remove_width) * 0.5f;
  l.ok = {left, buttons_y, left + ok_width, buttons_y + h};
  l.remove = {l.ok.x1 + gap, buttons_y, l.ok.x1 + gap + remove_width, buttons_y + h};
  l.card = {std::min({l.field.x0, l.ok.x0}) - pad, l.field.y0 - pad,
            std::max({l.field.x1, l.remove.x1}) + pad, l.ok.y1 + pad};
  // Inside the editor: first off the right edge, then off the left and the top.
  float dx = 0.0f;
  float dy = 0.0f;
  if (l.card.x1 > area.x1) dx = area.x1 - l.card.x1;
  // This replaces the shift from the right edge, so the left edge wins when the card is wider than
  // the area. A card from 35 to 165 in an area from 0 to 120 first gets -45, then -35, and ends at
  // 0 to 130.
  if (l.card.x0 + dx < area.x0) dx = area.x0 - l.card.x0;
  if (l.card.y0 < area.y0) dy = area.y0 - l.card.y0;
  // One offset for all four keeps the field and buttons at their places within the card.
  for (varne::Rect* r : {&l.card, &l.field, &l.ok, &l.remove}) {
    *r = {r->x0 + dx, r->y0 + dy, r->x1 + dx, r->y1 + dy};
  }
  return l;
}

// Must run before the field and buttons are drawn, or its fill would cover them.
void paint_card(const varne::Ui& ui, const varne::Rect& rect) {
  varne::Painter painter = ui.painter();
  painter.rect_filled(rect, theme::PANEL);
  painter.rect_stroke(rect, kWireCardEdge, 1.0f);
  ui.interact(varne::WidgetId::of("wire-amount-card"), rect, varne::Sense{true, false, false});
}

void finish_amount(View& view, Sound& sound, HostSurface& host, std::size_t pad, std::size_t row,
                   bool& changed) {
  commit_typed_amount(view, sound, host, pad, row, changed);
  // Only a drag of this row's field is dropped; one that belongs to another control goes on.
  if (view.dragging == amount_field_id(row)) view.dragging.reset();
  view.wire_card.state = WireCard::State::Closed;
}

void amount_popover(varne::Ui& ui, View& view, Patch& kit, HostSurface& host, std::size_t shown_pad,
                    bool& changed, bool dismiss) {
  WireCard& card = view.wire_card;
  if (!card.open()) return;
  // A card left on another pad keeps what was typed there.
  if (card.pad != shown_pad) {
    // The stored pad and row are checked before they index the kit; if either is out of range, the
    // card just closes.
    if (card.pad < kit.sounds.size() && card.row < static_cast<std::size_t>(kModSlots)) {
      commit_typed_amount(view, kit.sounds[card.pad], host, card.pad, card.row, changed);
    }
    close_card(view);
    return;
  }
  if (card.row >= static_cast<std::size_t>(kModSlots)) {
    close_card(view);
    return;
  }
  const bool fresh = card.fresh;
  // Cleared at once, so only the first frame that gets here ignores a press outside the card.
  card.fresh = false;
  Sound& sound = kit.sounds[shown_pad];
  ModSlot& slot = sound.mods[card.row];
  const float s = theme::scale();
  const varne::Point origin{ui.rect().x0, ui.rect().y0};
  // The card follows its control as the matrix scrolls.
  const std::vector<Target> docks = targets(sound, view.mod_scroll, origin, s);
  // If the control has no dock among the current targets, the card stays at its last anchor.
  if (auto dock = dock_rect(slot.dest, docks, origin, s)) card.anchor = card_anchor(*dock);
  if (!wire_unchanged(slot, card)) {
    close_card(view);
    return;
  }

  const CardLayout l =
      card_layout(card.anchor, s, ui.rect(), widgets::text_width(ui, "[ok]", kWireButtonTextSize),
                  widgets::text_width(ui, "[remove]", kWireButtonTextSize));
  varne::Ui body = ui.child(l.card);
  varne::Painter::Clip clip = body.painter().clip(l.card);
  paint_card(body, l.card);
  const std::size_t row = card.row;
  // Runs before the closing decisions below, so the test for a new wire at 0 sees this frame's
  // amount.
  slot.amount = wire_amount_field(body, view, slot, host, shown_pad, row, l.field, changed);

  const varne::Color32 color = varne::Color32::rgb(sound.color.r, sound.color.g, sound.color.b);
  wire_text_button(body, l.ok, "[ok]", color);
  wire_text_button(body, l.remove, "[remove]", color);
  bool ok = widgets::click(body, varne::WidgetId::of("wire-amount-ok"), l.ok);
  const bool remove = widgets::click(body, varne::WidgetId::of("wire-amount-remove"), l.remove);
  // Enter closes the card whether or not its own amount is being typed, but not while another
  // field is typed into or the keyboard is taken.
  if ((!view.typing || view.typing == amount_field_id(row)) && !view.keyboard_taken &&
      widgets::plain_key(ui, varne::UiKey::Enter)) {
    ok = true;
  }
  // The press that opened the card does not close it.
  if (const std::optional<varne::Point> press = ui.press_pos();
      !fresh && press && !l.card.contains(*press)) {
    ok = true;
  }

  // Removal outranks dismissal, and dismissal outranks [ok], Enter and an outside press. A new
  // wire at 0 is therefore deleted when dismissed, but kept at 0 when closed in one of those other
  // ways.
  if (remove) {
    wire_remove(view, sound, host, shown_pad, row, changed);
  } else if (dismiss) {
    // A new wire left at 0 was never wanted; an existing one stays.
    if (card.state == WireCard::State::OpenNew && slot.amount == 0) {
      wire_remove(view, sound, host, shown_pad, row, changed);
    } else {
      finish_amount(view, sound, host, shown_pad, row, changed);
    }
  } else if (ok) {
    finish_amount(view, sound, host, shown_pad, row, changed);
  }
}

}  // namespace dobrix::wires
