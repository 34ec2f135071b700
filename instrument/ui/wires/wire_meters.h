#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/ui/color32.h"
#include "instrument/core/patch.h"
#include "instrument/core/viz.h"
#include "instrument/ui/wires/wire_geometry.h"

namespace varne {
class Ui;
}

namespace dobrix::wires {

using KitMacroValues = std::array<std::int32_t, kKitMacros>;

// How far the wires push one control right now: the sums of |amount| / 127 × the source's level
// over the slots with positive and with negative amounts.
struct MeterPush {
  float positive = 0.0f;
  float negative = 0.0f;
};

// The seconds a sample-and-glide step has run since the engine last published its LFOs, for a
// clock reading of `now_ms`: 0 before any publish or for a stamp ahead of the clock, at most 0.05.
float glide_seconds(std::uint32_t now_ms, std::uint32_t lfo_ms);

// A source's level now, 0..1, from the engine's read-out of pad `pad` (LFOs, envelopes, the amp
// envelope's newest voice) and the macro values; 0 for sources the page shows no level of.
float source_level(ModSource source, const Sound& sound, std::size_t pad, const Viz& viz,
                   const KitMacroValues& kit_macros, std::uint32_t now_ms);

// The push of every slot with a source and destination `dest`.
MeterPush meter_push(const ModDest& dest, const Sound& sound, std::size_t pad, const Viz& viz,
                     const KitMacroValues& kit_macros, std::uint32_t now_ms);

// The colour of a dock's meter: its oscillator's or filter's, the sound's for the amp docks,
// the text colour otherwise.
varne::Color32 dock_color(const ModDest& dest, const Sound& sound);

// Under each dock (matrix rows aside) that a wire reaches: a faint track and the positive push
// from the left, the negative from the right, at the current scale.
void draw_meters(const varne::Ui& ui, const std::vector<Target>& targets, const Sound& sound,
                 std::size_t pad, const Viz& viz, const KitMacroValues& kit_macros,
                 std::uint32_t now_ms);

}  // namespace dobrix::wires
