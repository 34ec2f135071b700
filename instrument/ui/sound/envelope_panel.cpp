/*
 * Draws the selected pad's envelopes, one row each, as four stage fields followed by a small
 * curve. Each row pairs a parameter key with a pointer to the matching stage, so one loop serves
 * all four. The value handed to a field comes through bound_value, and the field's result goes
 * straight back into the kit.
 */
#include "instrument/ui/sound/envelope_panel.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "framework/ui/ui_pass.h"
#include "instrument/core/value_text.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/sound/bound_field.h"
#include "instrument/ui/sound/envelope_curve.h"
#include "instrument/ui/sound/page_look.h"
#include "instrument/ui/sound/panel_field.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::sound {
namespace {

constexpr varne::Point kEnvelopeAt{806.0f, 547.0f};
constexpr std::array<const char*, 4> kEnvelopeStages = {"attack", "decay", "sustain", "release"};

}  // namespace

void envelope_panel(varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz&,
                    varne::Point origin, bool& changed) {
  const std::size_t pad = view.pad;
  Sound& sound = kit.sounds.at(pad);
  const auto s = static_cast<std::uint8_t>(pad);
  const Panel panel{origin, kEnvelopeAt};
  const varne::Color32 c = sound_color(sound);
  const varne::Color32 c60 = theme::fade(c, ALPHA60);

  // Headers and fields share the same column formula: columns start at 32, 136, 240 and 344, and
  // the last ends at 428, short of the curve at 448.
  for (std::size_t j = 0; j < kEnvelopeStages.size(); ++j) {
    column_header(ui, panel, 32.0f + 104.0f * static_cast<float>(j), 84.0f, kEnvelopeStages[j],
                  c60);
  }
  for (std::size_t e = 0; e < static_cast<std::size_t>(kEnvs); ++e) {
    Adsr& env = sound.env[e];
    const auto ei = static_cast<std::uint8_t>(e);
    const float y = 29.0f + 36.0f * static_cast<float>(e);
    row_number(ui, panel, y, static_cast<int>(e + 1), TEXT60);
    // The keys, the pointers, the headers and STAGE_RESETS are read with the same j, so their
    // orders must agree; reordering one alone would pair a stage's value with another stage's key.
    const std::array<ParamKey, 4> keys = {ParamKey::env_attack(s, ei), ParamKey::env_decay(s, ei),
                                          ParamKey::env_sustain(s, ei),
                                          ParamKey::env_release(s, ei)};
    const std::array<std::int32_t*, 4> stages = {&env.attack, &env.decay, &env.sustain,
                                                 &env.release};
    for (std::size_t j = 0; j < stages.size(); ++j) {
      *stages[j] = panel_field(ui, view, host, panel_id("env", e, j),
                               panel.rect(32.0f + 104.0f * static_cast<float>(j), y, 84.0f, 26.0f),
                               bound_value(host, keys[j], *stages[j]), 0, 127, STAGE_RESETS[j],
                               fmt_000, theme::TEXT, keys[j], changed);
    }
    // Drawn after the fields have written to env, so the curve already has this pass's edits.
    draw_env(ui, panel.rect(448.0f, y, 48.0f, 26.0f), env, theme::TEXT);
  }
  widgets::group_title(ui, panel.rect(0.0f, 173.0f, 539.0f, 19.0f), "envelopes", c);
}

}  // namespace dobrix::sound
