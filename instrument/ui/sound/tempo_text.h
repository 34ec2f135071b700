#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dobrix::sound {

// The tempo the top bar shows: the kit's clock when it overrides, else the MIDI clock's when one
// runs, else the host's above 1 BPM, else 0 (each to the nearest whole BPM).
std::int32_t shown_tempo(bool clock_override, std::int32_t clock_bpm, bool midi_clock,
                         float midi_bpm, float host_bpm);
// "- {} +" around the tempo, "---" below 2 BPM.
std::string tempo_text(std::int32_t bpm);
// "[midi]" while a MIDI clock leads, else "[sync]".
std::string_view tempo_label(bool clock_override, bool midi_clock);

}  // namespace dobrix::sound
