#pragma once

// When two sounds count as the same preset: a pad's colour and trigger note belong to the pad,
// and a macro named by default (or left blank) carries no name of its own.

#include "instrument/core/patch.h"

namespace dobrix::presets {

// Gives every macro whose trimmed name is empty or the default name for pad `slot` the empty
// name; other names stay.
void blank_default_macros(Sound& sound, int slot);

// A copy of the sound as it is compared: colour and note zeroed, default macro names blanked.
Sound comparable(const Sound& sound, int slot);

}  // namespace dobrix::presets
