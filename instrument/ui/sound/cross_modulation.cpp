/*
 * Draws the grid of modulation slots, one row per oscillator, and applies edits to the selected
 * pad's sound. Each slot pairs a source selector with an amount that follows the host while it
 * automates; each row ends in a through-zero switch. A row whose oscillator plays noise keeps its
 * sources but cannot change them, so its selectors become plain faces and its open source menu is
 * closed.
 */
#include "instrument/ui/sound/cross_modulation.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "instrument/core/value_text.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/sound/bound_field.h"
#include "instrument/ui/sound/oscillator_setup.h"
#include "instrument/ui/sound/page_look.h"
#include "instrument/ui/sound/sound_menus.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/buttons.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/icon_choice.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/typed_text.h"

namespace dobrix::sound {
namespace {

constexpr varne::Point kCrossAt{532.0f, 103.0f};
// Distance between slots: 84 for the source, 12 of space, 84 for the amount and 12 before the next
// slot.
constexpr float kSlotStride = 192.0f;
constexpr float kTextSize = 20.0f;

// Builds an id unique to row k and slot j, so fields of the same family do not share their editing
// state.
varne::WidgetId cross_id(std::string_view family, std::size_t k, std::size_t j) {
  return varne::WidgetId::of(family, {static_cast<std::int64_t>(k), static_cast<std::int64_t>(j)});
}

// A noise oscillator has no phase to modulate: its open source menu goes.
void close_noise_source_menu(View& view, std::size_t k) {
  if (!view.menu) return;
  const auto* fm = view.menu->kind.as<MenuKind::FmSource>();
  // A source menu of another oscillator, or a menu of any other kind, stays open.
  if (fm == nullptr || fm->osc != k) return;
  view.menu.reset();
  // Cleared together with the menu, so the flag does not carry over to the next one opened.
  view.menu_fresh = false;
}

// One FM slot of oscillator k: source selector, amount and arrow.
void fm_slot(varne::Ui& ui, View& view, const Panel& panel, HostSurface& host, std::uint8_t pad,
             std::size_t k, std::size_t j, bool noise, FmSlot& slot, bool& changed) {
  const float x = kSlotStride * static_cast<float>(j);
  // Rows are 37 apart below the captions, so k = 2 lies at 25 + 74 = 99.
  const float y = 25.0f + 37.0f * static_cast<float>(k);
  const bool off = slot.source.kind == FmSource::Kind::Off;
  // The slot takes the colour of its source oscillator, not of the row's; the mask keeps the index
  // within 0..3.
  const varne::Color32 sc = off ? theme::TEXT : theme::OSC_COLORS[slot.source.index & 3u];

  const varne::Rect src = panel.rect(x, y, 84.0f, 26.0f);
  const std::string label = fm_source_label(slot.source);
  // The face is faded and takes no click, while the stored source stays in the kit.
  if (noise) {
    widgets::face(ui, src, label, widgets::ICONS_NONE, 0, false, true,
                  off ? TEXT60 : theme::fade(sc, ALPHA60));
  } else {
    selector(ui, view, src, label, widgets::ICONS_NONE, 0, sc, cross_id("fm-src", k, j),
             MenuKind::FmSource{k, j});
  }

  const ParamKey key = ParamKey::fm_amount(pad, static_cast<std::uint8_t>(k),
                                           static_cast<std::uint8_t>(j));
  const std::int32_t shown = bound_value(host, key, slot.amount);
  // An off slot shows dashes in place of its stored amount.
  const std::string text = off ? "- --- +" : "- " + fmt_000(shown) + " +";
  // The faint colour of an off slot also locks the field when the kit owns the value.
  const std::int32_t amount =
      edit_bound(ui, view, cross_id("fm-amt", k, j), panel.rect(x + 96.0f, y, 84.0f, 26.0f),
                 shown, 0, 127, 0, text, off ? TEXT20 : sc, key, host, widgets::parse_i32, changed);
  // The answer for an off slot is dropped, so the kit keeps the earlier amount for when a source
  // is picked again.
  if (!off) slot.amount = amount;

  // The arrows stand side by side, 12 apart from 584 on, each lit in its own slot's colour.
  centred_label(ui, panel.rect(584.0f + 12.0f * static_cast<float>(j), y, 12.0f, 26.0f), ">",
                off ? TEXT20 : sc);
}

}  // namespace

// Entry point for the panel; `view.pad` selects the sound and, narrowed to 8 bits, the host
// parameters.
void cross_modulation(varne::Ui& ui, View& view, Patch& kit, HostSurface& host,
                      varne::Point origin, bool& changed) {
  const std::size_t pad = view.pad;
  Sound& sound = kit.sounds.at(pad);
  const auto s = static_cast<std::uint8_t>(pad);
  const Panel panel{origin, kCrossAt};
  const varne::Color32 c = sound_color(sound);
  const varne::Color32 c60 = theme::fade(c, ALPHA60);

  for (std::size_t j = 0; j < static_cast<std::size_t>(kFmSlots); ++j) {
    const float x = kSlotStride * static_cast<float>(j);
    column_header(ui, panel, x, 84.0f, "mod " + std::to_string(j + 1), c60);
    column_header(ui, panel, x + 96.0f, 84.0f, "amp " + std::to_string(j + 1), c60);
  }

  for (std::size_t k = 0; k < static_cast<std::size_t>(kOscs); ++k) {
    FmRow& row = sound.fm[k];
    const float y = 25.0f + 37.0f * static_cast<float>(k);
    const bool noise = is_noise(sound.osc[k].wave);
    // Done before the row is drawn, so a menu opened while the oscillator still had a pitched wave
    // cannot set a source now.
    if (noise) close_noise_source_menu(view, k);
    for (std::size_t j = 0; j < static_cast<std::size_t>(kFmSlots); ++j) {
      fm_slot(ui, view, panel, host, s, k, j, noise, row.slots[j], changed);
    }

    const varne::Rect tz = panel.rect(640.0f, y, 28.0f, 26.0f);
    const float tz_w = widgets::text_width(ui, "TZ", kTextSize);
    widgets::hover_span(ui, tz, theme::TEXT, (tz.x0 + tz.x1) * 0.5f - tz_w * 0.5f, tz_w);
    centred_label(ui, tz, "TZ", row.through_zero ? TEXT60 : TEXT20);
    if (widgets::click(ui, varne::WidgetId::of("tz", {static_cast<std::int64_t>(k)}), tz)) {
      // The kit is switched in either case, and the host hears of it at once when it automates, as
      // with the amounts. The label was already drawn, so its brightness changes with the next
      // frame.
      row.through_zero = !row.through_zero;
      changed = true;
      if (host.automates()) {
        // The host parameter is a plain number, so the switch is sent as 1 or 0.
        host.set_plain(ParamKey::fm_tz(s, static_cast<std::uint8_t>(k)),
                       row.through_zero ? 1.0 : 0.0);
      }
    }

    // Names the row's target oscillator in its own colour, counting from 1.
    centred_label(ui, panel.rect(678.0f, y, 70.0f, 26.0f), "OSC " + std::to_string(k + 1),
                  theme::fade(theme::OSC_COLORS[k], ALPHA60));
  }
  widgets::group_title(ui, panel.rect(0.0f, 172.0f, 813.0f, 19.0f),
                       "oscillator cross-modulation", c);
}

}  // namespace dobrix::sound
