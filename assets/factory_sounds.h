#pragma once

#include <array>
#include <string_view>

namespace dobrix::presets {

// One factory sound: its category, its name in the preset menu and its sound-file text.
struct FactorySound {
  std::string_view category;
  std::string_view name;
  std::string_view text;
};

inline constexpr std::size_t kFactorySounds = 80;

// The sound file of the init sound, the first entry of the preset menu.
extern const std::string_view INIT_SOUND;

// The factory sounds, embedded in the program, in menu order: ten of each category, the
// categories kick, snare, perc, tom, hat, ride, glitch and fx.
extern const std::array<FactorySound, kFactorySounds> FACTORY_SOUNDS;

// The entry of that category and name, or null.
const FactorySound* find_factory_sound(std::string_view category, std::string_view name);

}  // namespace dobrix::presets
