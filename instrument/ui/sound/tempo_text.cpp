/*
 * Picks one tempo out of the competing clocks, then words it and its source for the top bar.
 */
#include "instrument/ui/sound/tempo_text.h"

#include <cmath>

#include "instrument/ui/param/saturate.h"

namespace dobrix::sound {

std::int32_t shown_tempo(bool clock_override, std::int32_t clock_bpm, bool midi_clock,
                         float midi_bpm, float host_bpm) {
  if (clock_override) return clock_bpm;
  if (midi_clock) return saturate_i32(std::round(static_cast<double>(midi_bpm)));
  // NaN fails this comparison, so it shows as 0, as does exactly 1; halves round away from zero,
  // 120.5 to 121.
  if (host_bpm > 1.0f) return saturate_i32(std::round(static_cast<double>(host_bpm)));
  return 0;
}

std::string tempo_text(std::int32_t bpm) {
  return "- " + (bpm < 2 ? std::string("---") : std::to_string(bpm)) + " +";
}

std::string_view tempo_label(bool clock_override, bool midi_clock) {
  return !clock_override && midi_clock ? "[midi]" : "[sync]";
}

}  // namespace dobrix::sound
