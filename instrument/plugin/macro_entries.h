#pragma once

// Where the 64 macro parameters sit in the parameter set, found once at start-up so that the
// audio thread reaches them without scanning or hashing the 1042 keys every block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "instrument/core/patch.h"
#include "instrument/plugin/bank.h"

namespace dobrix {

struct MacroEntries {
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t kMax = kKitMacros + kSounds * kSoundMacros;

  // Entry index of each kit macro and each sound macro; kNone when the set lacks it.
  std::array<std::size_t, kKitMacros> kit;
  std::array<std::array<std::size_t, kSoundMacros>, kSounds> sound;
  // Every macro entry in host order.
  std::array<std::size_t, kMax> in_host_order;
  std::size_t count = 0;

  static MacroEntries of(const DobrixParams& params);
};

// The kit's value of the macro a GlobalMacro or SoundMacro key names.
int32_t macro_value(const Patch& kit, ParamKey key);

}  // namespace dobrix
