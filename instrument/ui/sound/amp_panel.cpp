/*
 * Draws the amplifier part of the sound page for the selected pad and writes edits straight into
 * that pad's sound. The upper row holds envelope, velocity, level and pan, which are host
 * parameters: each field takes the host's value while it automates, else the kit's, and its answer
 * is stored back in the kit. The lower row is kit-only; its selectors hand a menu kind to the
 * view, while the hand cell and the number fields edit in place and set `changed`.
 */
#include "instrument/ui/sound/amp_panel.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/ui/ui_pass.h"
#include "instrument/core/value_text.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/sound/bound_field.h"
#include "instrument/ui/sound/envelope_curve.h"
#include "instrument/ui/sound/page_look.h"
#include "instrument/ui/sound/panel_field.h"
#include "instrument/ui/sound/value_fields.h"
#include "instrument/ui/strings/choice_text.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/buttons.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/icon_choice.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/typed_text.h"

namespace dobrix::sound {
namespace {

// Top left corner of the panel on the page; the rectangles below are relative to it.
constexpr varne::Point kAmpAt{585.0f, 769.0f};
constexpr std::array<const char*, 4> kAmpStages = {"attack", "decay", "sustain", "release"};
// The strike note sits 12 above the trigger note; past 115 it leaves the note range.
constexpr std::uint8_t kHighestStruckTrigger = 115;

std::string amp_text(std::int32_t v) { return "- " + fmt_000(v) + " +"; }

// How hard the sound's strike note is pressed, by the sound's pressure source.
float hand_pressure(const Sound& sound, const Viz& viz) {
  // Channel pressure belongs to no single note, so it is read before the note limit applies.
  if (sound.pressure == PressureSource::chan) return viz.channel_pressure();
  if (sound.note > kHighestStruckTrigger) return 0.0f;
  // The sum is at most 115 + 12 = 127, the top MIDI note. A trigger note of 48 reads the pressure
  // of note 60.
  const std::size_t strike = static_cast<std::size_t>(sound.note) + 12;
  return sound.pressure == PressureSource::poly ? viz.poly_note(strike).first
                                                : viz.mpe_note(strike);
}

// Draws the upper row and stores what each field answers, so under automation the kit follows the
// host's values even without an edit.
void amp_row(varne::Ui& ui, View& view, Sound& sound, HostSurface& host, const Panel& panel,
             std::uint8_t s, varne::Color32 c, varne::Color32 c60, bool& changed) {
  for (std::size_t j = 0; j < kAmpStages.size(); ++j) {
    column_header(ui, panel, 104.0f * static_cast<float>(j), 84.0f, kAmpStages[j], c60);
  }
  column_header(ui, panel, 480.0f, 84.0f, "velocity", c60);
  column_header(ui, panel, 584.0f, 84.0f, "level", c60);
  column_header(ui, panel, 688.0f, 84.0f, "pan", c60);

  // Keys, stage pointers, captions and STAGE_RESETS are matched by index, so all four must keep
  // the order attack, decay, sustain, release.
  const std::array<ParamKey, 4> keys = {ParamKey::amp_attack(s), ParamKey::amp_decay(s),
                                        ParamKey::amp_sustain(s), ParamKey::amp_release(s)};
  const std::array<std::int32_t*, 4> stages = {&sound.amp.attack, &sound.amp.decay,
                                               &sound.amp.sustain, &sound.amp.release};
  // Columns are 104 apart and 84 wide, so sustain (j = 2) starts at 208 and the curve follows at 4
  // * 104 = 416.
  for (std::size_t j = 0; j < stages.size(); ++j) {
    *stages[j] = panel_field(ui, view, host, panel_id("amp", j),
                             panel.rect(104.0f * static_cast<float>(j), 29.0f, 84.0f, 26.0f),
                             bound_value(host, keys[j], *stages[j]), 0, 127, STAGE_RESETS[j],
                             fmt_000, c, keys[j], changed);
  }
  // Drawn after the loop so that the curve shows the values just edited.
  draw_env(ui, panel.rect(416.0f, 29.0f, 48.0f, 26.0f), sound.amp, c);

  const ParamKey vel = ParamKey::vel_level(s);
  sound.vel_level = panel_field(
      ui, view, host, varne::WidgetId::of("vel-level"), panel.rect(480.0f, 29.0f, 84.0f, 26.0f),
      bound_value(host, vel, sound.vel_level), 0, 127, 127, fmt_000, c, vel, changed);
  // Level and pan have their own host getters and therefore do not go through `bound_value`.
  const bool automates = host.automates();
  sound.level =
      panel_field(ui, view, host, varne::WidgetId::of("level"),
                  panel.rect(584.0f, 29.0f, 84.0f, 26.0f), automates ? host.level(s) : sound.level,
                  0, 127, 100, fmt_000, c, ParamKey::level(s), changed);
  // Pan is signed, with 0 as the centre and as the reset value.
  sound.pan = panel_field(
      ui, view, host, varne::WidgetId::of("espan"), panel.rect(688.0f, 29.0f, 84.0f, 26.0f),
      automates ? host.pan(s) : sound.pan, -63, 63, 0, fmt_pan, c, ParamKey::pan(s), changed);
  widgets::group_title(ui, panel.rect(0.0f, 65.0f, 772.0f, 19.0f), "amp", c);
}

// A two-way switch between Press and Rise with a live pressure meter as its backdrop.
void hand_cell(varne::Ui& ui, const varne::Rect& cell, Sound& sound, const Viz& viz,
               varne::Color32 c, bool& changed) {
  const std::string_view text = strings::hand_label(sound.hand);
  const float w = widgets::text_width(ui, text, 20.0f);
  // The hover mark spans the text alone, centred in the cell, while the whole cell takes the
  // click.
  widgets::hover_span(ui, cell, c, (cell.x0 + cell.x1) * 0.5f - w * 0.5f, w);
  centred_label(ui, cell, text, c);
  if (widgets::click(ui, varne::WidgetId::of("hand"), cell)) {
    // The label above was drawn from the old value, so the new one appears with the next frame.
    sound.hand = sound.hand == Hand::Press ? Hand::Rise : Hand::Press;
    changed = true;
  }
  // The meter goes over the text.
  const float meter = std::clamp(hand_pressure(sound, viz), 0.0f, 1.0f) * (cell.x1 - cell.x0);
  // Pressure is clamped to 0..1 and scaled to the cell: 0.5 fills 30 of the 60 points. Slivers of
  // half a point or less are skipped.
  if (meter > 0.5f) {
    ui.painter().rect_filled({cell.x0, cell.y0, cell.x0 + meter, cell.y1}, theme::fade(c, 0xA0));
  }
}

}  // namespace

// Entry point for the panel; `view.pad` selects both the sound to edit and the host parameters
// bound to it.
void amp_panel(varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz& viz,
               varne::Point origin, bool& changed) {
  const std::size_t pad = view.pad;
  Sound& sound = kit.sounds.at(pad);
  const auto s = static_cast<std::uint8_t>(pad);
  const Panel panel{origin, kAmpAt};
  const varne::Color32 c = sound_color(sound);
  const varne::Color32 c60 = theme::fade(c, ALPHA60);

  amp_row(ui, view, sound, host, panel, s, c, c60, changed);

  // The lower row's captions use the same offsets as the upper row's, moved down by 108.
  const Panel heads{origin, {kAmpAt.x, kAmpAt.y + 108.0f}};
  column_header(ui, heads, 0.0f, 90.0f, "aftertouch", c60);
  column_header(ui, heads, 110.0f, 84.0f, "surface", c60);
  column_header(ui, heads, 214.0f, 60.0f, "hand", c60);
  column_header(ui, heads, 294.0f, 72.0f, "loudness", c60);
  column_header(ui, heads, 386.0f, 72.0f, "from", c60);
  column_header(ui, heads, 488.0f, 84.0f, "voices", c60);
  column_header(ui, heads, 592.0f, 99.0f, "instability", c60);
  column_header(ui, heads, 711.0f, 108.0f, "trigger note", c60);

  // 108 below the upper row's fields at 29, so captions and fields keep the same distance in both
  // rows.
  constexpr float y = 137.0f;
  // The selectors take no `changed`, since a choice is made later in the menu they open.
  selector(ui, view, panel.rect(0.0f, y, 90.0f, 26.0f), strings::pressure_label(sound.pressure),
           widgets::ICONS_NONE, 0, c, varne::WidgetId::of("at-src"), MenuKind::PressureSource{});
  selector(ui, view, panel.rect(110.0f, y, 84.0f, 26.0f), strings::surface_label(sound.surface),
           widgets::ICONS_NONE, 0, c, varne::WidgetId::of("surface"), MenuKind::Surface{});
  hand_cell(ui, panel.rect(214.0f, y, 60.0f, 26.0f), sound, viz, c, changed);
  selector(ui, view, panel.rect(294.0f, y, 72.0f, 26.0f), strings::loud_label(sound.loud),
           widgets::ICONS_NONE, 0, c, varne::WidgetId::of("loud"), MenuKind::Loud{});
  selector(ui, view, panel.rect(386.0f, y, 72.0f, 26.0f), strings::loud_from_label(sound.loud_from),
           widgets::ICONS_NONE, 0, c, varne::WidgetId::of("loud-from"), MenuKind::LoudFrom{});

  // Voices, instability and the trigger note are kit-only: no host parameter.
  sound.voices = static_cast<std::uint8_t>(edit_i32_parsed(
      ui, view, varne::WidgetId::of("voices"), panel.rect(488.0f, y, 84.0f, 26.0f), sound.voices, 1,
      8, 4, amp_text(sound.voices), c, false, widgets::parse_i32, changed));
  // The full 0..127 range is open here, with 0 as the reset value.
  sound.instability =
      edit_i32_parsed(ui, view, varne::WidgetId::of("instab"), panel.rect(592.0f, y, 99.0f, 26.0f),
                      sound.instability, 0, 127, 0, amp_text(sound.instability), c, true,
                      widgets::parse_i32, changed);
  // Resets to a note of the pad's own, 48 plus its index, so pad 3 goes back to 51. The value is
  // shown through `fmt_note` but typed as a plain number.
  sound.note = static_cast<std::uint8_t>(edit_i32_parsed(
      ui, view, varne::WidgetId::of("trigger-note"), panel.rect(711.0f, y, 108.0f, 26.0f),
      sound.note, 0, 127, 48 + static_cast<std::int32_t>(pad), "- " + fmt_note(sound.note) + " +",
      c, false, widgets::parse_i32, changed));

  // The two titles bracket the columns above: "ricochet" ends with "from" at 386 + 72 = 458, and
  // "misc" runs from 488 to the trigger note's end at 819.
  widgets::group_title(ui, panel.rect(0.0f, 173.0f, 458.0f, 19.0f), "ricochet", c);
  widgets::group_title(ui, panel.rect(488.0f, 173.0f, 331.0f, 19.0f), "misc", c);
}

}  // namespace dobrix::sound
