/*
 * Draws the column of controls beside a group of macros and carries out what is clicked: four
 * snapshot buttons, a zero button and the glide row. The same code serves the kit and a single
 * sound; an empty `owner` means the kit. A snapshot button reports store or recall, which the
 * column applies after drawing all four. Storing writes the patch, while recalling and zeroing ask
 * the host to glide over the owner's glide length. Holds and blinks live between frames in the
 * interface context, under ids built from group, owner and slot.
 */
#include "instrument/ui/macros/control_column.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "framework/ui/response.h"
#include "framework/ui/ui_context.h"
#include "framework/ui/ui_pass.h"
#include "instrument/core/glide.h"
#include "instrument/core/patch.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/macros/learn.h"
#include "instrument/ui/macros/macro_access.h"
#include "instrument/ui/macros/macro_lists.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/buttons.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::macros {
namespace {

constexpr float kControlTextSize = 15.0f;
constexpr float kButtonPad = 8.0f;
// Layout values are unscaled and count from the column's corner. The four snapshot rows start at
// 0, 22.4, 44.8 and 67.2; the last ends at 87.6, just above the zero button at 89.6, which itself
// ends at 110.
constexpr float kSnapPitch = 22.4f;
constexpr float kButtonHeight = 20.4f;
constexpr float kZeroTop = 89.6f;
constexpr float kGlideTop = 120.0f;
constexpr float kGlideHeight = 26.0f;
constexpr float kGlideArrowSpace = 4.0f;
constexpr float kControlCorner = 4.0f;
constexpr std::uint8_t kBlinkDimAlpha = 0x28;
constexpr std::uint8_t kEmptySlotAlpha = 0x50;
constexpr double kBlinkQuarters = 4.0;
constexpr std::string_view kGlideArrow = "\u25bc";

// Looks through this frame's events for a press or release of button 0, wherever the pointer is;
// the caller has to tie it to a widget.
bool primary_event(const varne::Ui& ui, bool pressed) {
  for (const varne::UiEvent& event : ui.context().input().events) {
    const auto* b = std::get_if<varne::PointerButton>(&event);
    if (b != nullptr && b->button == 0 && b->pressed == pressed) return true;
  }
  return false;
}

// The label's colour: flickering for the blink's 0.2 s (four flashes), else full for a stored
// slot and faint for an empty one.
varne::Color32 blink_bright(const varne::Ui& ui, varne::WidgetId blink_id, double now, bool stored,
                            varne::Color32 color) {
  if (const double* start = ui.context().get_temp<double>(blink_id.value())) {
    const double elapsed = now - *start;
    if (elapsed >= 0.0 && elapsed < SNAP_BLINK_SECONDS) {
      // The flicker needs new frames even when no input arrives, so each blinking frame asks for
      // the next.
      ui.context().request_repaint_after(std::chrono::milliseconds(16));
      // Each whole number is one flash, bright in its first half. With a blink of 0.2 s, 0.06 s
      // gives 1.2 and full colour, 0.08 s gives 1.6 and the dim one.
      const double phase = elapsed / SNAP_BLINK_SECONDS * kBlinkQuarters;
      return phase - std::floor(phase) < 0.5 ? color : theme::fade(color, kBlinkDimAlpha);
    }
  }
  return stored ? color : theme::fade(color, kEmptySlotAlpha);
}

varne::WidgetId owner_id(std::string_view family, std::size_t group,
                         std::optional<std::size_t> owner) {
  return varne::WidgetId::of(family, {static_cast<std::int64_t>(group), owner_key(owner)});
}

// Adding the slot keeps the buttons of one column apart; the family separates a button's own id
// from those of its blink and learn mark.
varne::WidgetId slot_id(std::string_view family, std::size_t group,
                        std::optional<std::size_t> owner, std::size_t slot) {
  return varne::WidgetId::of(family, {static_cast<std::int64_t>(group), owner_key(owner),
                                      static_cast<std::int64_t>(slot)});
}

// The owner's macro values, its snapshots and its glide, whichever owner it is.
template <int N>
void act_on_snapshot(SnapAction action, std::size_t slot, std::array<Macro, N>& macros,
                     Snapshots<N>& snaps, bool& changed,
                     const std::function<void(const std::array<int32_t, N>&)>& glide) {
  if (action == SnapAction::Store) {
    std::array<int32_t, N> values{};
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = macros[k].value;
    snaps[slot] = values;
    changed = true;
  } else if (action == SnapAction::Recall && snaps[slot]) {
    glide(*snaps[slot]);
  }
}

void glide_row(const varne::Ui& ui, View& view, const Patch& patch, const varne::Rect& row,
               std::size_t group, std::optional<std::size_t> owner, varne::Color32 color) {
  const std::string label = glide_label(owner_glide(patch, owner));
  const float s = theme::scale();
  const float w = widgets::text_width(ui, label, kControlTextSize);
  const float a = widgets::text_width(ui, kGlideArrow, kControlTextSize);
  const float total = w + kGlideArrowSpace * s + a;
  // Label and arrow are centred as one piece, but never start left of the row. In a row from 0 to
  // 60 a total of 80 would start at -10 and is moved to 0.
  const float x = std::max((row.x0 + row.x1) * 0.5f - total * 0.5f, row.x0);
  const float cy = (row.y0 + row.y1) * 0.5f;
  widgets::hover_span(ui, row, color, x, total);
  const varne::FontId font = widgets::mono_font(kControlTextSize);
  varne::Painter painter = ui.painter();
  painter.text_aligned({x, cy}, varne::Align::Min, varne::Align::Center, color, label, font);
  painter.text_aligned({x + w + kGlideArrowSpace * s, cy}, varne::Align::Min, varne::Align::Center,
                       color, kGlideArrow, font);
  // The whole row takes the click, not just the text, and the row is also the rectangle the menu
  // is given.
  if (widgets::click(ui, owner_id("macro-glide", group, owner), row)) {
    view.toggle_menu(MenuKind::Glide{owner}, row);
  }
}

void centred_label(const varne::Ui& ui, const varne::Rect& rect, std::string_view text,
                   varne::Color32 color) {
  ui.painter().text_aligned({(rect.x0 + rect.x1) * 0.5f, (rect.y0 + rect.y1) * 0.5f},
                            varne::Align::Center, varne::Align::Center, color, text,
                            widgets::mono_font(kControlTextSize));
}

}  // namespace

// A long hold stores and a short press recalls. The press time is kept as a `Hold` under `id`;
// passing the hold time stores once and starts the blink, and a release before that recalls if the
// slot is filled. Each call returns at most one action, so the button must be called every frame
// to see press, hold and release.
SnapAction snap_button(const varne::Ui& ui, varne::WidgetId id, varne::WidgetId blink_id,
                       const varne::Rect& rect, std::string_view label, bool stored,
                       varne::Color32 color) {
  varne::UiContext& context = ui.context();
  const double now = context.input().time;
  widgets::hand_hover(ui, rect);
  const varne::Response r = ui.interact(id, rect, varne::Sense::click_and_drag());
  // Held: the press belongs to this button (it captures the pointer until the release).
  const bool held = r.interact_pos.has_value() && !r.clicked() && !r.drag_stopped;
  SnapAction action = SnapAction::None;
  Hold* hold = context.get_temp<Hold>(id.value());
  // A hold starts only in a frame that carries a press event. It is looked up again after the
  // insert because the earlier pointer was null.
  if (held && hold == nullptr && primary_event(ui, true)) {
    context.insert_temp(id.value(), Hold{now, false});
    hold = context.get_temp<Hold>(id.value());
  }
  if (held && hold != nullptr) {
    if (!hold->fired && now - hold->start >= SNAP_HOLD_SECONDS) {
      // Stays set until the release: it keeps a long press from storing again in each frame and
      // its release from recalling what was just stored.
      hold->fired = true;
      context.insert_temp(blink_id.value(), now);
      action = SnapAction::Store;
    }
  } else if (hold != nullptr && primary_event(ui, false)) {
    // `hold` points at the stored entry, so the flag is copied out before the entry is removed.
    const bool fired = hold->fired;
    context.remove_temp<Hold>(id.value());
    if (!fired && stored) action = SnapAction::Recall;
  }
  // A store this frame shows as stored already.
  const varne::Color32 text =
      blink_bright(ui, blink_id, now, stored || action == SnapAction::Store, color);
  widgets::hover_plate(ui, rect, color);
  centred_label(ui, rect, label, text);
  return action;
}

void control_column(const varne::Ui& ui, View& view, Patch& patch, HostSurface& host,
                    varne::Point origin, float x, float y, float width, Viz& viz,
                    std::size_t group, std::optional<std::size_t> owner, varne::Color32 color,
                    bool& changed) {
  // Checked before anything is drawn, since the code below indexes the sounds with the owner
  // unchecked.
  if (owner && *owner >= patch.sounds.size()) return;
  const float s = theme::scale();
  const varne::Point corner{origin.x + s * x, origin.y + s * y};
  // Takes a rectangle in unscaled column units and returns it in screen coordinates, scaled and
  // moved to the corner.
  const auto at = [&](float rx, float ry, float w, float h) {
    return varne::Rect{corner.x + s * rx, corner.y + s * ry, corner.x + s * (rx + w),
                       corner.y + s * (ry + h)};
  };
  // Text is measured in screen units, so dividing by the scale brings it back to layout units. The
  // widest label sets one width for all the buttons: 60 in a column of 70 gives 68 wide and 1 of
  // margin on each side.
  float widest = widgets::text_width(ui, "[snap 0]", kControlTextSize) / s;
  for (char letter : {'a', 'b', 'c', 'd'}) {
    widest = std::max(widest, widgets::text_width(ui, std::string("[snap ") + letter + "]",
                                                  kControlTextSize) / s);
  }
  const float bw = std::min(widest + kButtonPad, width);
  const float bx = (width - bw) * 0.5f;

  const double length = glide_beats(owner_glide(patch, owner));
  // The action is remembered and carried out after the loop. One is kept per frame; if two buttons
  // reported, the later slot would win.
  std::optional<std::size_t> acting;
  SnapAction action = SnapAction::None;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kSnapshots); ++i) {
    const bool stored = owner ? patch.sounds[*owner].macro_snaps[i].has_value()
                              : patch.macro_snaps[i].has_value();
    const std::string label = std::string("[snap ") + static_cast<char>('a' + i) + "]";
    const varne::Rect rect = at(bx, kSnapPitch * static_cast<float>(i), bw, kButtonHeight);
    const SnapAction a = snap_button(ui, slot_id("macro-snap", group, owner, i),
                                     slot_id("macro-blink", group, owner, i), rect, label, stored,
                                     color);
    if (a != SnapAction::None) {
      acting = i;
      action = a;
    }
    learn_mark(ui, view, patch, viz, slot_id("macro-learn-snap", group, owner, i), rect,
               kControlCorner * s, rect, LearnTarget::snap(i, owner), changed);
  }
  if (acting) {
    // The kit and a sound have macro arrays of different lengths, so each branch uses its own
    // instance of the template and its own host call.
    if (owner) {
      Sound& sound = patch.sounds[*owner];
      const auto glide = [&](const std::array<int32_t, kSoundMacros>& values) {
        host.glide_sound(static_cast<std::uint8_t>(*owner), values, length);
      };
      act_on_snapshot<kSoundMacros>(action, *acting, sound.macros, sound.macro_snaps, changed,
                                    glide);
    } else {
      const auto glide = [&](const std::array<int32_t, kKitMacros>& values) {
        host.glide_global(values, length);
      };
      act_on_snapshot<kKitMacros>(action, *acting, patch.macros, patch.macro_snaps, changed,
                                  glide);
    }
  }

  const varne::Rect zero = at(bx, kZeroTop, bw, kButtonHeight);
  widgets::hover_plate(ui, zero, color);
  centred_label(ui, zero, "[snap 0]", color);
  // The zero button acts on a click and has no hold or stored slot. Empty braces stand in for the
  // snapshot values, with the same glide length as a recall.
  if (widgets::click(ui, owner_id("macro-reset-all", group, owner), zero)) {
    if (owner) {
      host.glide_sound(static_cast<std::uint8_t>(*owner), {}, length);
    } else {
      host.glide_global({}, length);
    }
  }
  learn_mark(ui, view, patch, viz, owner_id("macro-learn-zero", group, owner), zero,
             kControlCorner * s, zero, LearnTarget::zero(owner), changed);

  // The glide row spans the full column width, not the narrower width of the buttons.
  glide_row(ui, view, patch, at(0, kGlideTop, width, kGlideHeight), group, owner, color);
}

}  // namespace dobrix::macros
