/*
 * Draws the oscillator rows of the selected pad and writes edited pitch, cents and shape back into
 * the patch. Each number goes from the patch through bound_value to a text and then through
 * edit_bound, whose result is stored on each pass. The wave is different: its selector only
 * toggles a menu, and the pick is applied elsewhere through the menu kind that carries the row's
 * index. The wave also decides how the row's other fields are coloured, written and parsed.
 */
#include "instrument/ui/sound/oscillator_setup.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/ui/widget_id.h"
#include "instrument/core/value_text.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/sound/bound_field.h"
#include "instrument/ui/sound/label_text.h"
#include "instrument/ui/sound/page_look.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/icon_choice.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/typed_text.h"

namespace dobrix::sound {
namespace {

constexpr varne::Point kSetupAt{60.0f, 103.0f};
// Indexed by the numeric value of Wave, so the order here must follow that enumeration. The wave
// menu takes its labels from the same table.
constexpr std::array<std::string_view, kWaves> kWaveNames = {"SIN", "SQR", "SAW", "TRI", "wNS",
                                                             "pNS", "WAV", "PHY", "PHX"};

varne::WidgetId osc_id(std::string_view family, std::size_t k) {
  return varne::WidgetId::of(family, {static_cast<std::int64_t>(k)});
}

}  // namespace

std::string_view wave_name(Wave wave) {
  const auto i = static_cast<std::size_t>(wave);
  // A value past the table gives an empty name instead of reading outside the array.
  return i < kWaveNames.size() ? kWaveNames[i] : std::string_view{};
}

bool is_noise(Wave wave) { return wave == Wave::White || wave == Wave::Pink; }

void oscillator_setup(varne::Ui& ui, View& view, Patch& kit, HostSurface& host,
                      varne::Point origin, bool& changed) {
  const std::size_t pad = view.pad;
  Sound& sound = kit.sounds.at(pad);
  const auto s = static_cast<std::uint8_t>(pad);
  const Panel panel{origin, kSetupAt};
  const varne::Color32 c = sound_color(sound);
  const varne::Color32 c60 = theme::fade(c, ALPHA60);

  column_header(ui, panel, 32.0f, 90.0f, "wave", c60);
  column_header(ui, panel, 138.0f, 96.0f, "pitch", c60);
  column_header(ui, panel, 254.0f, 84.0f, "cents", c60);
  column_header(ui, panel, 358.0f, 84.0f, "shape", c60);

  for (std::size_t k = 0; k < static_cast<std::size_t>(kOscs); ++k) {
    Osc& osc = sound.osc[k];
    const auto o = static_cast<std::uint8_t>(k);
    const float y = 29.0f + 36.0f * static_cast<float>(k);
    const varne::Color32 ck = theme::OSC_COLORS[k];
    row_number(ui, panel, y, static_cast<int>(k) + 1, theme::fade(ck, ALPHA60));

    // The face shows the current wave, while MenuKind::Wave{k} tells the menu which oscillator to
    // read and change.
    selector(ui, view, panel.rect(32.0f, y, 90.0f, 26.0f), wave_name(osc.wave), widgets::ICONS_OSC,
             static_cast<std::uint8_t>(osc.wave), ck, osc_id("wave", k), MenuKind::Wave{k});

    const bool noise = is_noise(osc.wave);
    const bool wav = osc.wave == Wave::Wav;
    const varne::Color32 faded = theme::fade(ck, ALPHA20);
    // Noise fades all three number fields, while a Wav oscillator fades only shape and keeps its
    // pitch and cents in full colour. Only the colour differs: faded fields still go through
    // edit_bound with the same ranges.
    const varne::Color32 tuning = noise ? faded : ck;
    const varne::Color32 shaping = noise || wav ? faded : ck;

    const ParamKey semi_key = ParamKey::osc_semi(s, o);
    const std::int32_t semi = bound_value(host, semi_key, osc.semitones);
    // The same stored semitones are written in two ways, as a signed offset for Wav and as a pitch
    // for the other waves. The parser passed to edit_bound switches on the same flag, so typed
    // text is read in the form that is shown; change the two together.
    const std::string semi_text = wav ? slot4(fmt_pm(semi)) : slot4(fmt_pitch(semi));
    osc.semitones = edit_bound(ui, view, osc_id("semi", k), panel.rect(138.0f, y, 96.0f, 26.0f),
                               semi, -60, 60, 0, semi_text, tuning, semi_key, host,
                               wav ? &widgets::parse_i32 : &parse_pitch, changed);

    const ParamKey cents_key = ParamKey::osc_cents(s, o);
    const std::int32_t cents = bound_value(host, cents_key, osc.cents);
    osc.cents = edit_bound(ui, view, osc_id("cents", k), panel.rect(254.0f, y, 84.0f, 26.0f),
                           cents, -100, 100, 0, slot4(fmt_pm(cents)), tuning, cents_key, host,
                           &widgets::parse_i32, changed);

    const ParamKey shape_key = ParamKey::osc_shape(s, o);
    const std::int32_t shape = bound_value(host, shape_key, osc.shape);
    // Shape has no negative side, so it runs from 0 to 127 and resets to 0 at the end of its
    // range, not in the middle.
    osc.shape = edit_bound(ui, view, osc_id("shape", k), panel.rect(358.0f, y, 84.0f, 26.0f),
                           shape, 0, 127, 0, "- " + fmt_000(shape) + " +", shaping, shape_key,
                           host, &widgets::parse_i32, changed);
  }
  widgets::group_title(ui, panel.rect(0.0f, 173.0f, 442.0f, 19.0f), "oscillator setup", c);
}

}  // namespace dobrix::sound
