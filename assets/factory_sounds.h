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

// The factory sounds, embedded in the program.
extern const std::array<FactorySound, 6> FACTORY_SOUNDS;

// The entry of that category and name, or null.
const FactorySound* find_factory_sound(std::string_view category, std::string_view name);

}  // namespace dobrix::presets
