#include "assets/factory_sounds.h"

#include "dobrix_assets_embedded.h"

namespace dobrix::presets {

const std::array<FactorySound, 6> FACTORY_SOUNDS = {{
    {"kick", "1 simple", assets::factory_kick_1_json},
    {"snare", "1 simple", assets::factory_snare_1_json},
    {"perc", "1 simple", assets::factory_perc_1_json},
    {"tom", "1 simple", assets::factory_tom_1_json},
    {"hat", "1 simple", assets::factory_hat_1_json},
    {"ride", "1 simple", assets::factory_ride_1_json},
}};

const FactorySound* find_factory_sound(std::string_view category, std::string_view name) {
  for (const FactorySound& s : FACTORY_SOUNDS) {
    if (s.category == category && s.name == name) return &s;
  }
  return nullptr;
}

}  // namespace dobrix::presets
