#pragma once

#include <array>
#include <string_view>

namespace dobrix::kits {

// The kit files of the six demo kits, "kit 1" to "kit 6".
extern const std::array<std::string_view, 6> DEMO_TEXTS;

// A WAV file that demo kit 3 plays, under the name its oscillators give as sample path.
struct FactorySample {
  std::string_view name;
  std::string_view bytes;
};

// Kick 2 first: restoring samples tests the names in this order.
extern const std::array<FactorySample, 2> FACTORY_SAMPLES;

}  // namespace dobrix::kits
