/*
 * Draws the selected pad's LFOs, one row each, with a moving preview at the end. Toggles flip
 * their flag in the kit and set `changed` themselves, while rate and humanise go through
 * panel_field with a parameter key. Shape and division are picked from menus that are told the
 * LFO's index, so neither is written here. The rate column holds either a number or a division,
 * depending on the sync flag.
 */
#include "instrument/ui/sound/lfo_panel.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/ui/ui_pass.h"
#include "instrument/core/value_text.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/sound/bound_field.h"
#include "instrument/ui/sound/lfo_preview.h"
#include "instrument/ui/sound/page_look.h"
#include "instrument/ui/sound/panel_field.h"
#include "instrument/ui/strings/choice_text.h"
#include "instrument/ui/strings/division_text.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/buttons.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/icon_choice.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::sound {
namespace {

constexpr varne::Point kLfoAt{774.0f, 325.0f};

// With sync on, the rate column names the division and opens its menu.
void division_cell(const varne::Ui& ui, View& view, const varne::Rect& cell, std::size_t l,
                   Division division) {
  const std::string text = std::string(strings::division_label(division)) + " \u25bc";
  // The cell is wider than its text, so the text is measured to place the hover span around the
  // cell's middle: a width of 40 in a cell from 0 to 84 starts at 22. The 20 should stay in step
  // with the size centred_label draws at.
  const float w = widgets::text_width(ui, text, 20.0f);
  widgets::hover_span(ui, cell, theme::TEXT, (cell.x0 + cell.x1) * 0.5f - w * 0.5f, w);
  centred_label(ui, cell, text, theme::TEXT);
  // The click area is the whole cell, not just the hovered span, and the cell also goes to the
  // menu along with the LFO's index.
  if (widgets::click(ui, panel_id("div", l), cell))
    view.toggle_menu(MenuKind::LfoDivision{l}, cell);
}

}  // namespace

void lfo_panel(varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz& viz,
               varne::Point origin, bool& changed) {
  const std::size_t pad = view.pad;
  Sound& sound = kit.sounds.at(pad);
  const auto s = static_cast<std::uint8_t>(pad);
  const Panel panel{origin, kLfoAt};
  const varne::Color32 c = sound_color(sound);
  const varne::Color32 c60 = theme::fade(c, ALPHA60);

  column_header(ui, panel, 32.0f, 90.0f, "shape", c60);
  column_header(ui, panel, 138.0f, 40.0f, "sync", c60);
  column_header(ui, panel, 194.0f, 84.0f, "rate", c60);
  column_header(ui, panel, 298.0f, 84.0f, "humanise", c60);
  column_header(ui, panel, 402.0f, 48.0f, "reset", c60);

  for (std::size_t l = 0; l < static_cast<std::size_t>(kLfos); ++l) {
    Lfo& lfo = sound.lfo[l];
    const auto li = static_cast<std::uint8_t>(l);
    const float y = 29.0f + 36.0f * static_cast<float>(l);
    row_number(ui, panel, y, static_cast<int>(l + 1), TEXT60);

    selector(ui, view, panel.rect(32.0f, y, 90.0f, 26.0f), strings::lfo_shape_label(lfo.shape),
             widgets::ICONS_LFO, static_cast<std::uint8_t>(lfo.shape), theme::TEXT,
             panel_id("lshape", l), MenuKind::LfoShape{l});

    // Sync and reset are kit-only: they reach the host with the whole kit.
    if (widgets::toggle(ui, panel_id("sync", l), panel.rect(138.0f, y, 40.0f, 26.0f),
                        lfo.sync ? "ON" : "OFF", lfo.sync, theme::TEXT)) {
      // Flipped before the rate column is drawn, so a click swaps the number for the division, or
      // back, in the same pass.
      lfo.sync = !lfo.sync;
      changed = true;
    }

    const varne::Rect rate_cell = panel.rect(194.0f, y, 84.0f, 26.0f);
    // Only one of the two is drawn, and the other keeps its value: lfo.rate is not touched while
    // sync is on, so turning sync off brings the earlier rate back.
    if (lfo.sync) {
      division_cell(ui, view, rate_cell, l, lfo.division);
    } else {
      const ParamKey rate = ParamKey::lfo_rate(s, li);
      lfo.rate = panel_field(ui, view, host, panel_id("lrate", l), rate_cell,
                             bound_value(host, rate, lfo.rate), 0, 127, 64, fmt_000, theme::TEXT,
                             rate, changed);
    }

    const ParamKey hum = ParamKey::lfo_humanise(s, li);
    lfo.humanise = panel_field(
        ui, view, host, panel_id("hum", l), panel.rect(298.0f, y, 84.0f, 26.0f),
        bound_value(host, hum, lfo.humanise), 0, 127, 0, fmt_000, theme::TEXT, hum, changed);

    if (widgets::toggle(ui, panel_id("reset", l), panel.rect(402.0f, y, 48.0f, 26.0f),
                        lfo.reset ? "ON" : "OFF", lfo.reset, theme::TEXT)) {
      // No parameter key is involved, so `changed` is the only sign of this edit that leaves the
      // function.
      lfo.reset = !lfo.reset;
      changed = true;
    }

    // The shape comes from the kit but the phase comes from viz, so the picture moves without the
    // kit changing.
    draw_lfo(ui, panel.rect(467.0f, y, 48.0f, 26.0f), lfo.shape, viz.lfo(pad, l), theme::TEXT);
  }
  widgets::group_title(ui, panel.rect(0.0f, 173.0f, 571.0f, 19.0f), "lfos", c);
}

}  // namespace dobrix::sound
