/*
 * Draws a live meter under each dock that a wire modulates, showing how hard its sources push it
 * now. draw_meters goes through the targets, skips those without a wire, and asks meter_push for
 * the sum over the sound's slots; that in turn weighs each slot's amount by source_level. Levels
 * are on a 0 to 1 scale and come from the engine's reports in Viz for LFOs and envelopes, and from
 * the stored values for macros. LFO waveforms are rebuilt here from the reported phase, except for
 * one shape whose level is reported directly.
 */
#include "instrument/ui/wires/wire_meters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/ui/ui_pass.h"
#include "instrument/core/dsp_util.h"
#include "instrument/core/value_maps.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::wires {
namespace {

constexpr std::array<varne::Color32, kFilters> kWireFilterColors = {
    varne::Color32::rgb(0x56, 0x4d, 0xfc), varne::Color32::rgb(0x99, 0x4b, 0xf9),
    varne::Color32::rgb(0xff, 0x68, 0x3e), varne::Color32::rgb(0x47, 0xd2, 0xc4)};
constexpr std::uint8_t kWireTrackAlpha = 102;
constexpr float kWireMaxGlideSeconds = 0.05f;
constexpr float kWireLeastShown = 0.01f;

float wire_unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The fractional part, negative positions wrapped into 0..1.
float wire_phase_of(float position) {
  const float p = position - std::floor(position);
  // The guard catches a tiny negative position, whose sum with 1 rounds to exactly 1, and also
  // NaN; both become phase 0. An ordinary -0.25 gives 0.75.
  return p >= 0.0f && p < 1.0f ? p : 0.0f;
}

// The LFO's rate in Hz as the editor knows it: the engine's when it reports one, else the synced
// division at the engine's tempo, else the free rate.
float wire_lfo_rate(const Lfo& lfo, float engine_hz, float bpm) {
  if (engine_hz > 0.0f) return engine_hz;
  if (lfo.sync) {
    // Quarters per second. A tempo that is not finite or not above 1 is replaced by 2, that is 120
    // bpm, which also keeps the rate from being zero or undefined. At that tempo a division of 4
    // quarters runs at 0.5 Hz.
    const float q = std::isfinite(bpm) && bpm > 1.0f ? bpm / 60.0f : 2.0f;
    return q / division_quarters(lfo.division);
  }
  return rate_hz(static_cast<float>(lfo.rate));
}

float wire_lfo_level(const Sound& sound, std::size_t pad, std::size_t l, const Viz& viz,
                     std::uint32_t now_ms) {
  const Lfo& lfo = sound.lfo[l];
  // Taken as reported and returned early, so it skips the mapping from -1..1 to 0..1 at the end;
  // the Sh case in the switch only completes the list of shapes.
  if (lfo.shape == LfoShape::Sh) return viz.lfo_level(pad, l);
  const float p = wire_phase_of(viz.lfo(pad, l));
  float w = 0.0f;
  switch (lfo.shape) {
    case LfoShape::Sg: {
      const float rate = wire_lfo_rate(lfo, viz.lfo_hz(pad, l), viz.bpm());
      const float dt = glide_seconds(now_ms, viz.lfo_ms());
      // Moves the reported phase on by the time since the report, so the glide looks smooth
      // between reports. The step is capped at what is left of the cycle: at phase 0.9, 4 Hz and
      // 0.05 s the step would be 0.2, but only 0.1 is added and the glide waits at its end.
      const float advanced = p + std::min(std::abs(rate) * dt, 1.0f - p);
      w = sample_glide(advanced, viz.lfo_origin(pad, l), viz.lfo_hold(pad, l));
      break;
    }
    case LfoShape::Sin:
      w = std::sin(2.0f * std::numbers::pi_v<float> * p);
      break;
    case LfoShape::Sqr:
      w = p < 0.5f ? 1.0f : -1.0f;
      break;
    case LfoShape::Ramp:
      // Ramp falls from 1 to -1 over the cycle and Saw rises from -1 to 1.
      w = 1.0f - 2.0f * p;
      break;
    case LfoShape::Saw:
      w = 2.0f * p - 1.0f;
      break;
    case LfoShape::Tri:
      // Starts at -1, peaks at 1 in mid-cycle and crosses 0 at phases 0.25 and 0.75.
      w = 1.0f - 4.0f * std::abs(p - 0.5f);
      break;
    case LfoShape::Sh:
      break;
  }
  return (std::clamp(w, -1.0f, 1.0f) + 1.0f) * 0.5f;
}

// The amplitude of the pad's most recently started voice; 0 when none ever started.
float wire_newest_voice_amp(std::size_t pad, const Viz& viz) {
  std::uint32_t newest = 0;
  float amp = 0.0f;
  for (std::size_t k = 0; k < Viz::kVoiceSlots; ++k) {
    const std::uint32_t age = viz.voice_age(pad, k);
    // Larger values of voice_age mean later starts, so the maximum is the newest voice. A slot at
    // 0 can never win, which leaves the result at 0 when no voice has started.
    if (age > newest) {
      newest = age;
      amp = viz.voice_amp(pad, k);
    }
  }
  return amp;
}

// A wire with amount 0 still counts, so its dock shows the empty track.
bool wire_metered(const ModDest& dest, const Sound& sound) {
  return std::any_of(sound.mods.begin(), sound.mods.end(), [&](const ModSlot& slot) {
    return has_jack(slot.source.kind) && slot.dest.eq(dest);
  });
}

}  // namespace

float glide_seconds(std::uint32_t now_ms, std::uint32_t lfo_ms) {
  // A stamp of 0 is taken as no report yet, so the phase is not moved on.
  if (lfo_ms == 0) return 0.0f;
  // Subtracted as signed 64-bit values so that a stamp later than now gives a negative time,
  // clamped to 0, instead of a huge unsigned one. A report 30 ms old gives 0.03 s; one 200 ms old
  // is held at 0.05 s, so a stalled engine does not make the meter run on.
  const std::int64_t elapsed = std::int64_t{now_ms} - std::int64_t{lfo_ms};
  return std::clamp(static_cast<float>(elapsed) / 1000.0f, 0.0f, kWireMaxGlideSeconds);
}

float source_level(ModSource source, const Sound& sound, std::size_t pad, const Viz& viz,
                   const KitMacroValues& kit_macros, std::uint32_t now_ms) {
  const std::size_t i = source.index;
  switch (source.kind) {
    case ModSourceKind::Lfo:
      return i < sound.lfo.size() ? wire_unit(wire_lfo_level(sound, pad, i, viz, now_ms)) : 0.0f;
    case ModSourceKind::Env:
      return wire_unit(viz.env(pad, i));
    case ModSourceKind::AmpEnv:
      return wire_unit(wire_newest_voice_amp(pad, viz));
    case ModSourceKind::Global:
      return i < kit_macros.size() ? wire_unit(static_cast<float>(kit_macros[i]) / 127.0f) : 0.0f;
    case ModSourceKind::Sound:
      return i < sound.macros.size() ? wire_unit(static_cast<float>(sound.macros[i].value) / 127.0f)
                                     : 0.0f;
    // Sources of other kinds add nothing, which keeps meter_push in step with wire_metered: it
    // skips only Off, but a slot without a jack contributes 0.
    default:
      return 0.0f;
  }
}

MeterPush meter_push(const ModDest& dest, const Sound& sound, std::size_t pad, const Viz& viz,
                     const KitMacroValues& kit_macros, std::uint32_t now_ms) {
  MeterPush push;
  for (const ModSlot& slot : sound.mods) {
    if (slot.source.kind == ModSourceKind::Off || !slot.dest.eq(dest)) continue;
    // The amount's size sets the weight and its sign picks the side. Amount 64 on a source at 0.5
    // adds about 0.25 to positive; amount -127 on a source at 1 adds 1 to negative. The sides are
    // summed apart so that opposing wires do not cancel out, and neither sum is limited here.
    const float a = static_cast<float>(std::abs(slot.amount)) / 127.0f;
    const float term = a * source_level(slot.source, sound, pad, viz, kit_macros, now_ms);
    (slot.amount >= 0 ? push.positive : push.negative) += term;
  }
  return push;
}

varne::Color32 dock_color(const ModDest& dest, const Sound& sound) {
  switch (dest.kind) {
    case ModDestKind::OscPitch:
    case ModDestKind::OscShape:
    case ModDestKind::FmAmount:
    case ModDestKind::MixerSend:
    case ModDestKind::MixerDry:
    case ModDestKind::MixerPan:
      // The modulo keeps any index inside the colour table; the filter colours below are picked
      // the same way.
      return theme::OSC_COLORS[dest.index % theme::OSC_COLORS.size()];
    case ModDestKind::FilterFreq:
    case ModDestKind::FilterRes:
    case ModDestKind::FilterDrive:
    case ModDestKind::FilterGain:
    case ModDestKind::FilterPan:
      return kWireFilterColors[dest.index % kWireFilterColors.size()];
    case ModDestKind::AmpAttack:
    case ModDestKind::AmpDecay:
    case ModDestKind::AmpSustain:
    case ModDestKind::AmpRelease:
    case ModDestKind::AmpLevel:
    case ModDestKind::AmpPan:
      return varne::Color32::rgb(sound.color.r, sound.color.g, sound.color.b);
    default:
      return theme::TEXT;
  }
}

void draw_meters(const varne::Ui& ui, const std::vector<Target>& targets, const Sound& sound,
                 std::size_t pad, const Viz& viz, const KitMacroValues& kit_macros,
                 std::uint32_t now_ms) {
  const float w = std::max(2.0f * theme::scale(), 1.0f);
  varne::Painter painter = ui.painter();
  for (const Target& t : targets) {
    // Matrix amounts get no meter, neither on the edge dock nor on the amount field, even when a
    // wire modulates them.
    if (t.dest.kind == ModDestKind::ModAmount || !wire_metered(t.dest, sound)) continue;
    const MeterPush push = meter_push(t.dest, sound, pad, viz, kit_macros, now_ms);
    const varne::Color32 color = dock_color(t.dest, sound);
    // Half the line's width below the dock, so the line's upper side touches the dock's bottom
    // edge instead of covering it.
    const float y = t.rect.y1 + w * 0.5f;
    painter.line(t.rect.x0, y, t.rect.x1, y, theme::fade(color, kWireTrackAlpha), w);
    const float width = t.rect.width();
    if (!(width > 0.0f)) continue;
    // Sums of several wires can pass 1 and are limited only here, to the length of the track.
    const float pos = wire_unit(push.positive);
    const float neg = wire_unit(push.negative);
    // Positive push grows from the left end and negative from the right. On a dock 100 wide,
    // pushes of 0.3 and 0.2 fill the first 30 and the last 20; when they add up to more than 1 the
    // bars overlap. Below 0.01 only the track is seen.
    if (pos >= kWireLeastShown) painter.line(t.rect.x0, y, t.rect.x0 + pos * width, y, color, w);
    if (neg >= kWireLeastShown) painter.line(t.rect.x1 - neg * width, y, t.rect.x1, y, color, w);
  }
}

}  // namespace dobrix::wires
