#pragma once

#include <cstdint>

namespace dobrix::icons {

// One of the editor's icons: set 0 the oscillator waves (indexed by `Wave`), any other set the
// LFO shapes (indexed by `LfoShape`).
struct Icon {
  std::uint8_t set = 0;
  std::uint8_t index = 0;
  bool operator==(const Icon&) const = default;
};

}  // namespace dobrix::icons
