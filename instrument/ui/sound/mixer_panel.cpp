/*
 * Draws the mixing grid of the selected pad, with a row per oscillator and columns for the filter
 * sends, the dry volume and the dry pan. Each cell builds a ParamKey from its place in the grid,
 * takes the number to show from bound_value and stores panel_field's answer back in the patch. The
 * store happens on each pass, whether or not the user touched the field, and `changed` is handed
 * down to each field by reference.
 */
#include "instrument/ui/sound/mixer_panel.h"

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
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::sound {
namespace {

constexpr varne::Point kMixerAt{60.0f, 325.0f};
// Columns are 104 apart, an 84-wide field and a gap of 20; the dry columns at 496 and 600 continue
// the same step.
constexpr float kMixerSendX[kFilters] = {80.0f, 184.0f, 288.0f, 392.0f};

}  // namespace

void mixer_panel(varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz&,
                 varne::Point origin, bool& changed) {
  const std::size_t pad = view.pad;
  // The lookup is checked, so a pad outside the kit throws before anything is drawn.
  Sound& sound = kit.sounds.at(pad);
  const auto s = static_cast<std::uint8_t>(pad);
  const Panel panel{origin, kMixerAt};
  const varne::Color32 c = sound_color(sound);
  const varne::Color32 c60 = theme::fade(c, ALPHA60);

  for (std::size_t f = 0; f < static_cast<std::size_t>(kFilters); ++f) {
    column_header(ui, panel, kMixerSendX[f], 84.0f, "filter " + std::to_string(f + 1), c60);
  }
  column_header(ui, panel, 496.0f, 84.0f, "dry vol", c60);
  column_header(ui, panel, 600.0f, 84.0f, "dry pan", c60);

  for (std::size_t k = 0; k < static_cast<std::size_t>(kOscs); ++k) {
    OscMix& mix = sound.mix[k];
    const auto o = static_cast<std::uint8_t>(k);
    // Rows are 36 apart and 26 high, so the first two start at 29 and 65 with 10 units between
    // them.
    const float y = 29.0f + 36.0f * static_cast<float>(k);
    const varne::Color32 ck = theme::OSC_COLORS[k];
    const varne::Rect name = panel.rect(0.0f, y, 70.0f, 26.0f);
    ui.painter().text_aligned({name.x0, (name.y0 + name.y1) * 0.5f}, varne::Align::Min,
                              varne::Align::Center, theme::fade(ck, ALPHA60),
                              "OSC " + std::to_string(k + 1), widgets::mono_font(20.0f));

    for (std::size_t f = 0; f < static_cast<std::size_t>(kFilters); ++f) {
      const ParamKey key = ParamKey::mix_send(s, o, static_cast<std::uint8_t>(f));
      mix.send[f] = panel_field(
          ui, view, host, panel_id("send", k, f), panel.rect(kMixerSendX[f], y, 84.0f, 26.0f),
          bound_value(host, key, mix.send[f]), 0, 127, 0, fmt_000, ck, key, changed);
    }
    const ParamKey dry = ParamKey::mix_dry(s, o);
    mix.dry = panel_field(ui, view, host, panel_id("dry", k), panel.rect(496.0f, y, 84.0f, 26.0f),
                          bound_value(host, dry, mix.dry), 0, 127, 0, fmt_000, ck, dry, changed);
    const ParamKey pan = ParamKey::mix_pan(s, o);
    // Pan is the one signed field here: it runs from -63 to 63 around a reset of 0, while the
    // levels run from 0 to 127.
    mix.pan = panel_field(ui, view, host, panel_id("opan", k), panel.rect(600.0f, y, 84.0f, 26.0f),
                          bound_value(host, pan, mix.pan), -63, 63, 0, fmt_pan, ck, pan, changed);
  }
  widgets::group_title(ui, panel.rect(0.0f, 173.0f, 684.0f, 19.0f), "mixer", c);
}

}  // namespace dobrix::sound
