/*
 * Runs one pass of the wire layer in immediate mode: each call reads the pointer, draws, and
 * applies a finished gesture. A drag lives in `view.wire_drag` between passes. The jacks step
 * starts it, moves its pointer and flags its release, and only after drawing does the drop turn it
 * into a row of `sound.mods` and open that row's card. Docks, outlines, cables and drop targets
 * all work from the one target list built for the pass, so what is drawn is also what is hit.
 */
#include "instrument/ui/wires/wire_overlay.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "framework/ui/response.h"
#include "framework/ui/ui_key.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/buttons.h"
#include "instrument/ui/widgets/cursor.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/plain_key.h"
#include "instrument/ui/widgets/pointer_hold.h"
#include "instrument/ui/wires/wire_geometry.h"
#include "instrument/ui/wires/wire_ink.h"
#include "instrument/ui/wires/wire_rules.h"

namespace dobrix::wires {
namespace {

// Out of 255, so resting wires show at 80 % and step back to 40 % while a cable is in hand.
constexpr std::uint8_t kWireIdleAlpha = 204;
constexpr std::uint8_t kWireDragAlpha = 102;
// Equal premultiplied channels of 128 make white at about half opacity.
constexpr varne::Color32 kWireAcceptOutline = varne::Color32::premultiplied(128, 128, 128, 128);
constexpr float kWireClickSquare = 16.0f;  // design points

// A stroke of `width` that lies just outside `rect` (the toolkit strokes half a point inside).
void wire_outline(const varne::Ui& ui, const varne::Rect& rect, varne::Color32 color, float width) {
  // With a width of 2 the rectangle grows by 1.5; the toolkit takes half a point back, so the
  // stroke covers 0 to 2 points outside the dock.
  const float grow = width * 0.5f + 0.5f;
  ui.painter().rect_stroke({rect.x0 - grow, rect.y0 - grow, rect.x1 + grow, rect.y1 + grow}, color,
                           width);
}

// The drag keeps its source as a plain tag and index, which `wire_start_drag` took from the jack;
// this puts them together again.
ModSource wire_drag_source(const WireDrag& drag) {
  return ModSource::of(static_cast<ModSourceKind>(drag.source_tag), drag.source_index);
}

// The matrix scrolls so that row `r` shows: as the last visible row when it lay below.
std::int32_t wire_scroll_to_show(std::int32_t scroll, std::int32_t r) {
  // Four rows show at once. With scroll 2 (rows 2 to 5), row 7 gives scroll 4 and so rows 4 to 7,
  // while row 1 gives scroll 1.
  if (r > scroll + 3) scroll = r - 3;
  if (r < scroll) scroll = r;
  return std::clamp(scroll, 0, kMaxScroll);
}

void wire_start_drag(View& view, const Sound& sound, const Jack& jack, const varne::Response& r) {
  // This moves the seed on at every drag start, so a drag that ends nowhere still uses up a step.
  const std::uint8_t index = next_color_index(view.wire_seed, sound.mods);
  WireDrag& drag = view.wire_drag;
  drag.plate = jack.plate;
  drag.jack = jack.centre;
  drag.pointer = r.interact_pos.value_or(jack.centre);
  drag.jack_id = jack.id();
  // Stored one up, so that index 0 becomes 1 and stays distinct from a slot's 0, which means that
  // no colour was stored.
  drag.color = static_cast<std::uint8_t>(index + 1);
  drag.source_tag = static_cast<std::uint8_t>(jack.source.kind);
  drag.source_index = jack.source.index;
}

// The jacks, where a drag may start while a row is free.
void wire_jacks_step(const varne::Ui& ui, View& view, const Sound& sound,
                     const std::array<Jack, kJacks>& jacks, bool free_row) {
  for (const Jack& jack : jacks) {
    const varne::WidgetId id = jack.id();
    const bool dragged_here = view.wire_drag.active() && view.wire_drag.jack_id == id;
    if (!view.wire_drag.active()) widgets::grab_hover(ui, jack.hit);
    // With every row taken the jacks go dead, except the one already being dragged, which must
    // still be asked so that its release is seen.
    if (!free_row && !dragged_here) continue;
    const varne::Response r = ui.interact(id, jack.hit, varne::Sense::drag_only());
    if (r.drag_started && !view.wire_drag.active() && free_row)
      wire_start_drag(view, sound, jack, r);
    // Tested afresh rather than through `dragged_here`, which was read before the drag could
    // start, so a drag follows the pointer from its very first pass.
    if (view.wire_drag.active() && view.wire_drag.jack_id == id) {
      // When neither position is known the pointer keeps its last place, and a release then drops
      // the cable there.
      if (auto at = r.interact_pos ? r.interact_pos : ui.hover_pos()) view.wire_drag.pointer = *at;
      // Only a flag: the drop waits until `overlay` has drawn, because it changes the rows and the
      // layout that this pass's targets were built from.
      if (r.drag_stopped) view.wire_released = true;
    }
  }
}

// During a drag the docks that take the source; otherwise the docks that wires reach.
void wire_outline_docks(const varne::Ui& ui, const View& view, const Sound& sound,
                        const std::vector<Target>& targets, std::uint8_t alpha, float s) {
  const bool dragging = view.wire_drag.active();
  for (const Target& t : targets) {
    if (dragging) {
      if (accepts(sound.mods, wire_drag_source(view.wire_drag), t.dest)) {
        wire_outline(ui, t.rect, kWireAcceptOutline, std::max(s, 1.0f));
      }
      // In a drag the outlines answer only where the cable may go, so the wires' own colours are
      // left out.
      continue;
    }
    if (!view.wires_shown || t.edge) continue;
    for (std::size_t row = 0; row < sound.mods.size(); ++row) {
      const ModSlot& slot = sound.mods[row];
      if (!has_jack(slot.source.kind) || !slot.dest.eq(t.dest)) continue;
      wire_outline(ui, t.rect, theme::fade(color_of(row, slot.wire), alpha),
                   std::max(2.0f * s, 1.0f));
      // One outline per dock: where several wires reach it, the lowest row gives the colour.
      break;
    }
  }
}

// Wires to matrix rows scrolled out of view outline the whole matrix.
void wire_outline_hidden_rows(const varne::Ui& ui, const View& view, const Sound& sound,
                              const std::vector<Target>& targets, varne::Point origin,
                              std::uint8_t alpha, float s) {
  if (!view.wires_shown) return;
  // Clamped as a guard before it is compared, so the range tested is always a possible one. At
  // scroll 2 rows 2 to 5 count as visible, and a wire to row 6 outlines the matrix.
  const std::int32_t r0 = std::clamp(view.mod_scroll, 0, kMaxScroll);
  for (std::size_t row = 0; row < sound.mods.size(); ++row) {
    const ModSlot& slot = sound.mods[row];
    if (!has_jack(slot.source.kind) || slot.dest.kind != ModDestKind::ModAmount) continue;
    const std::int32_t r = slot.dest.index;
    if (r >= r0 && r <= r0 + 3) continue;
    if (auto matrix = dock_rect(slot.dest, targets, origin, s)) {
      // There is no stop at the first match here, so several hidden wires stroke the same
      // rectangle and the highest row ends on top.
      wire_outline(ui, *matrix, theme::fade(color_of(row, slot.wire), alpha),
                   std::max(2.0f * s, 1.0f));
    }
  }
}

// The cables, the open card's on top in full colour; with the wires hidden only that one.
void wire_draw_cables(const varne::Ui& ui, const View& view, const Sound& sound, std::size_t pad,
                      const std::vector<Target>& targets, varne::Point origin, std::uint8_t alpha) {
  const bool dragging = view.wire_drag.active();
  const WireCard& card = view.wire_card;
  // The card in the view may belong to another pad or to a row past the slots; it counts here only
  // when both fit.
  const bool card_here = card.open() && card.pad == pad && card.row < sound.mods.size();
  auto full = [&](std::size_t row) { return color_of(row, sound.mods[row].wire); };
  // A drag skips this branch, so picking up a cable brings all the others into view, faded, even
  // when they are hidden.
  if (!dragging && !view.wires_shown) {
    if (card_here) draw_cable(ui, card.row, sound.mods, targets, full(card.row), origin);
    return;
  }
  // The open card's cable is left out of the loop and drawn after it, since later strokes cover
  // earlier ones.
  const bool lift_card = !dragging && card_here;
  for (std::size_t row = 0; row < sound.mods.size(); ++row) {
    if (lift_card && row == card.row) continue;
    draw_cable(ui, row, sound.mods, targets, theme::fade(full(row), alpha), origin);
  }
  if (lift_card) draw_cable(ui, card.row, sound.mods, targets, full(card.row), origin);
}

// The first dock under `at` that takes the dragged source.
const Target* wire_drop_target(const std::vector<Target>& targets, const Sound& sound,
                               const WireDrag& drag, varne::Point at) {
  // A dock that refuses the source does not block another beneath the same point. The result
  // points into `targets`, so it holds only while that vector is unchanged.
  for (const Target& t : targets) {
    if (t.rect.contains(at) && accepts(sound.mods, wire_drag_source(drag), t.dest)) return &t;
  }
  return nullptr;
}

// The cable under the pointer, snapped to the dock that would take it.
void wire_draw_dragged(const varne::Ui& ui, const View& view, const Sound& sound,
                       const std::vector<Target>& targets) {
  const WireDrag& drag = view.wire_drag;
  // The cable has no row yet, so 0 fills the place; `drag.color` is at least 1 and carries the
  // colour.
  const varne::Color32 color = color_of(0, drag.color);
  if (const Target* t = wire_drop_target(targets, sound, drag, drag.pointer)) {
    const auto [from, to] = attach(drag.plate, t->rect);
    cable(ui, color, from, to);
    return;
  }
  // An empty rectangle at the pointer lets `attach` choose where the cable leaves the plate; the
  // other end is the pointer itself.
  const varne::Rect at{drag.pointer.x, drag.pointer.y, drag.pointer.x, drag.pointer.y};
  cable(ui, color, attach(drag.plate, at).first, drag.pointer);
}

// The released cable fills the first free row and opens its card.
void wire_drop(View& view, Sound& sound, HostSurface& host, bool& changed, varne::Point origin,
               std::size_t pad, const std::vector<Target>& docks, float s) {
  // The flag and the drag are cleared before any check, so each early return below still ends the
  // drag, with the sound untouched.
  view.wire_released = false;
  const WireDrag drag = view.wire_drag;
  view.wire_drag = WireDrag{};
  const Target* target = wire_drop_target(docks, sound, drag, drag.pointer);
  if (target == nullptr) return;
  // Looked up again instead of passed in, and it agrees with `accepts`, which refuses the amount
  // of this very row.
  const std::optional<std::size_t> free = first_free_row(sound.mods);
  if (!free) return;
  const std::size_t r = *free;
  ModSlot& slot = sound.mods[r];
  // A free row is one with source and destination Off, so it can still hold an old amount,
  // controller or colour; these are overwritten along with the ends.
  slot.amount = 0;
  slot.cc = 1;
  slot.wire = std::clamp<std::uint8_t>(drag.color, 1, kModSlots);
  slot.dest = target->dest;
  slot.source = wire_drag_source(drag);
  // The host hears of the zero too, or its value for this row's amount could differ from the
  // slot's.
  if (host.automates()) {
    host.set_plain(
        ParamKey::mod_amount(static_cast<std::uint8_t>(pad), static_cast<std::uint8_t>(r)), 0.0);
  }
  // A wire onto a matrix amount leaves the matrix where the user aimed.
  if (slot.dest.kind != ModDestKind::ModAmount) {
    view.mod_scroll = wire_scroll_to_show(view.mod_scroll, static_cast<std::int32_t>(r));
  }
  view.menu.reset();
  view.menu_rect.reset();
  // Built anew, because the scroll and the filled row may have moved the docks since `docks` was
  // made, and the card must sit by the dock's present place.
  const std::vector<Target> moved = targets(sound, view.mod_scroll, origin, s);
  const std::optional<varne::Rect> dock = dock_rect(slot.dest, moved, origin, s);
  view.wire_card = WireCard{pad,
                            r,
                            dock ? card_anchor(*dock) : drag.pointer,
                            slot.source,
                            slot.dest,
                            true,
                            WireCard::State::OpenNew};
  changed = true;
}

// A click near a cable opens its card.
void wire_cable_click(const varne::Ui& ui, View& view, const Sound& sound, std::size_t pad,
                      const std::vector<Target>& targets, const std::array<Jack, kJacks>& jacks,
                      varne::Point origin, float s) {
  // While a card or menu is open, or a cable is in hand, clicks belong to that and not to the
  // cables.
  if (!view.wires_shown || view.wire_drag.active() || view.wire_card.open() || view.menu) return;
  const std::optional<varne::Point> at = ui.hover_pos();
  if (!at) return;
  // Cables begin at the jacks' plates, so near one the jack wins and a press there can start a
  // drag.
  if (std::any_of(jacks.begin(), jacks.end(), [&](const Jack& j) { return j.hit.contains(*at); })) {
    return;
  }
  const std::optional<std::size_t> row = cable_at(*at, sound.mods, targets, origin, s);
  if (!row) return;
  const float half = kWireClickSquare * s * 0.5f;
  // The click area is centred on the pointer, not shaped like the cable: at scale 1.5 it is 24
  // wide, 12 to each side. `cable_at` has already decided that a cable is near enough.
  const varne::Rect square{at->x - half, at->y - half, at->x + half, at->y + half};
  if (!widgets::click(ui, varne::WidgetId::of("wire-line", {static_cast<std::int64_t>(*row)}),
                      square)) {
    return;
  }
  const ModSlot& slot = sound.mods[*row];
  const std::optional<varne::Rect> dock = dock_rect(slot.dest, targets, origin, s);
  if (!dock) return;
  view.wire_card = WireCard{pad,       *row, card_anchor(*dock),           slot.source,
                            slot.dest, true, WireCard::State::OpenExisting};
}

}  // namespace

// The order matters: the jacks step comes first so that everything drawn knows of a drag begun in
// this pass, and outlines, meters, cables and the dragged cable then go from bottom to top.
// Changes to the rows from a drop come after the drawing.
void overlay(varne::Ui& ui, View& view, Sound& sound, HostSurface& host, bool& changed,
             varne::Point origin, Viz& viz, std::size_t pad, const KitMacroValues& kit_macros) {
  const float s = theme::scale();
  // Key M shows or hides the cables, unless a field or dialog has the keyboard.
  if (!view.typing && !view.keyboard_taken && !ui.wants_text_input() &&
      widgets::plain_key(ui, varne::UiKey::M)) {
    view.wires_shown = !view.wires_shown;
  }
  // Docks, jacks, and whether a new wire would find a row.
  const std::vector<Target> docks = targets(sound, view.mod_scroll, origin, s);
  const std::array<Jack, kJacks> handles = jacks(origin, s);
  const bool free_row = first_free_row(sound.mods).has_value();
  wire_jacks_step(ui, view, sound, handles, free_row);

  // A cable in hand: the closed hand, and an open card gives way, keeping what was typed.
  if (view.wire_drag.active()) {
    if (!widgets::wav_held(ui)) widgets::request_cursor(ui, widgets::CURSOR_GRABBING);
    if (!view.wire_released && view.wire_card.open()) {
      const WireCard card = view.wire_card;
      // Set directly, because calling `close_card` here would end the typing and
      // `commit_typed_amount` would then find nothing to store.
      view.wire_card.state = WireCard::State::Closed;
      commit_typed_amount(view, sound, host, card.pad, card.row, changed);
    }
  }

  const std::uint8_t alpha = view.wire_drag.active() ? kWireDragAlpha : kWireIdleAlpha;
  wire_outline_docks(ui, view, sound, docks, alpha, s);
  wire_outline_hidden_rows(ui, view, sound, docks, origin, alpha, s);
  draw_meters(ui, docks, sound, pad, viz, kit_macros, Viz::now_ms());
  wire_draw_cables(ui, view, sound, pad, docks, origin, alpha);
  if (view.wire_drag.active()) wire_draw_dragged(ui, view, sound, docks);

  // Kept in a local because `wire_drop` clears the flag.
  const bool released = view.wire_released;
  if (released) wire_drop(view, sound, host, changed, origin, pad, docks, s);
  // A release the toolkit never reported: the button is up, so the cable falls.
  if (!released && view.wire_drag.active() && !ui.any_down()) view.wire_drag = WireDrag{};
  wire_cable_click(ui, view, sound, pad, docks, handles, origin, s);
}

}  // namespace dobrix::wires
