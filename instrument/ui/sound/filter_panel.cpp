/*
 * Lays out the selected pad's filters, one row each, with three ways of editing. Kind and chain
 * are selectors that carry the filter's index in their menu kind, and neither is written here.
 * Resonance, drive, gain and pan go through panel_field with their parameter key. Cutoff is
 * compared and forwarded here: it is read from the host when that automates and from the kit
 * otherwise, and the result ends up in the kit either way.
 */
#include "instrument/ui/sound/filter_panel.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/ui/ui_pass.h"
#include "instrument/core/value_text.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/sound/bound_field.h"
#include "instrument/ui/sound/page_look.h"
#include "instrument/ui/sound/panel_field.h"
#include "instrument/ui/sound/value_fields.h"
#include "instrument/ui/strings/choice_text.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/icon_choice.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::sound {
namespace {

constexpr varne::Point kFilterAt{60.0f, 547.0f};
// Smaller cutoff moves are the host's own rounding, not an edit.
constexpr float kCutoffTolerance = 0.5f;

// The chain target is stored from 0 but shown from 1, like the row numbers: a stored 0 reads "F1",
// and no target reads "--".
std::string chain_label(const Filter& filter) {
  if (!filter.chain) return "--";
  std::string label(1, 'F');
  label += std::to_string(*filter.chain + 1);
  return label;
}

}  // namespace

void filter_panel(varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz&,
                  varne::Point origin, bool& changed) {
  const std::size_t pad = view.pad;
  Sound& sound = kit.sounds.at(pad);
  const auto s = static_cast<std::uint8_t>(pad);
  const Panel panel{origin, kFilterAt};
  const varne::Color32 c = sound_color(sound);
  const varne::Color32 c60 = theme::fade(c, ALPHA60);

  column_header(ui, panel, 32.0f, 80.0f, "type", c60);
  column_header(ui, panel, 124.0f, 108.0f, "freq", c60);
  column_header(ui, panel, 252.0f, 84.0f, "res", c60);
  column_header(ui, panel, 356.0f, 84.0f, "drive", c60);
  column_header(ui, panel, 460.0f, 52.0f, "chain", c60);
  column_header(ui, panel, 528.0f, 84.0f, "gain", c60);
  column_header(ui, panel, 632.0f, 84.0f, "pan", c60);

  for (std::size_t f = 0; f < static_cast<std::size_t>(kFilters); ++f) {
    Filter& filter = sound.filters[f];
    const auto fi = static_cast<std::uint8_t>(f);
    const float y = 29.0f + 36.0f * static_cast<float>(f);
    // Indexed by filter, so FILTER_COLORS needs at least kFilters entries.
    const varne::Color32 ff = theme::FILTER_COLORS[f];
    row_number(ui, panel, y, static_cast<int>(f + 1), theme::fade(ff, ALPHA60));

    selector(ui, view, panel.rect(32.0f, y, 80.0f, 26.0f), strings::filter_kind_label(filter.kind),
             widgets::ICONS_NONE, 0, ff, panel_id("ftype", f), MenuKind::FilterKind{f});

    const bool automates = host.automates();
    // The same starting value is used for the label, the edit and the comparison below, so a
    // difference can only come from edit_f32 and not from a second read of the host.
    const float old = automates ? host.cutoff(s, fi) : filter.freq_hz;
    const float hz =
        edit_f32(ui, view, panel_id("freq", f), panel.rect(124.0f, y, 108.0f, 26.0f),
                 "- " + fmt_hz(old) + " +", old, ff, ParamKey::filter_freq(s, fi), host);
    // The comparison is strict and works in both directions: from 1000, a result of 1000.4 or
    // 1000.5 is not sent, while 1000.6 or 999.4 is.
    if (automates && std::fabs(hz - old) > kCutoffTolerance) {
      host.set_cutoff(s, fi, hz);
      changed = true;
    }
    // Stored even when the move was too small to send, so under automation the kit's cutoff keeps
    // following the host's.
    filter.freq_hz = hz;

    const ParamKey res = ParamKey::filter_res(s, fi);
    filter.res =
        panel_field(ui, view, host, panel_id("res", f), panel.rect(252.0f, y, 84.0f, 26.0f),
                    bound_value(host, res, filter.res), 0, 127, 0, fmt_000, ff, res, changed);
    const ParamKey drive = ParamKey::filter_drive(s, fi);
    filter.drive =
        panel_field(ui, view, host, panel_id("drive", f), panel.rect(356.0f, y, 84.0f, 26.0f),
                    bound_value(host, drive, filter.drive), 0, 127, 0, fmt_000, ff, drive, changed);
    selector(ui, view, panel.rect(460.0f, y, 52.0f, 26.0f), chain_label(filter),
             widgets::ICONS_NONE, 0, ff, panel_id("chain", f), MenuKind::FilterChain{f});
    const ParamKey gain = ParamKey::filter_gain(s, fi);
    filter.gain =
        panel_field(ui, view, host, panel_id("fgain", f), panel.rect(528.0f, y, 84.0f, 26.0f),
                    bound_value(host, gain, filter.gain), 0, 127, 127, fmt_000, ff, gain, changed);
    // A chained filter's output skips the pan, so its field greys (and locks unless automated).
    const ParamKey pan = ParamKey::filter_pan(s, fi);
    // Pan is the one signed field in the row, -63 to 63 around a centre of 0, hence its own
    // formatter. The chain only changes the colour passed in; the stored pan is kept for when the
    // chain is removed.
    filter.pan =
        panel_field(ui, view, host, panel_id("fpan", f), panel.rect(632.0f, y, 84.0f, 26.0f),
                    bound_value(host, pan, filter.pan), -63, 63, 0, fmt_pan,
                    filter.chain ? theme::fade(ff, ALPHA20) : ff, pan, changed);
  }
  widgets::group_title(ui, panel.rect(0.0f, 173.0f, 716.0f, 19.0f), "filters", c);
}

}  // namespace dobrix::sound
