#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace dobrix::sound {

inline constexpr std::size_t VOICE_SLOTS = 11;

// One sounding voice on the status bar's strip: its centre's design y and its colour's alpha.
struct VoiceDot {
  float y = 0.0f;
  std::uint8_t alpha = 0;
  bool operator==(const VoiceDot&) const = default;
};

// The dots of one pad's column from its slots' amplitudes and start stamps: the voices above
// 0.001, earliest start on top (slot order among equal stamps), centred on y 1000 and at most 7
// apart; a voice whose alpha rounds to 0 is left out.
std::vector<VoiceDot> voice_dots(const std::array<float, VOICE_SLOTS>& amps,
                                 const std::array<std::uint32_t, VOICE_SLOTS>& ages);

}  // namespace dobrix::sound
