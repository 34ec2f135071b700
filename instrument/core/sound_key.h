#pragma once

// A sound as the voices' run plans saw it, so that the next render call can tell whether their
// plans still hold. Taken and compared as the bytes of the object: every field, present or
// added later, counts, and the samples count by address (with the rate a plan reads of each, in
// case the kit freed one and another took its address). Nothing is allocated, owned or freed.

#include <array>
#include <cstddef>

#include "instrument/core/patch.h"

namespace dobrix {

struct SoundKey {
  alignas(Sound) std::array<std::byte, sizeof(Sound)> bytes{};
  std::array<float, kOscs> rates{};
  bool filled = false;

  void take(const Sound& s);
  // The bytes and rates of `s` are those taken. False may also mean only that padding differs.
  bool matches(const Sound& s) const;
};

}  // namespace dobrix
