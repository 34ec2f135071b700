#pragma once

#include <cstdint>
#include <string>

namespace dobrix::sound {

// "CPU {:3.0}%" of the engine's load (1.0 = 100 %), held to 0..999; NaN reads as 0.
std::string cpu_text(float cpu);
// Loads from 90 % on show in red.
bool cpu_alarm(float cpu);
// A middle dot, two spaces and the voice count right-aligned in three places, at most 999.
std::string voices_text(std::uint32_t voices);

// The widest texts of both read-outs: they fix the bar's layout whatever the numbers.
inline constexpr const char* CPU_WIDEST = "CPU 100%";
inline constexpr const char* VOICES_WIDEST = "\u00b7  999";

}  // namespace dobrix::sound
