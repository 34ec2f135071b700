#pragma once

// Moving a parameter's plain value (in the kit's own units, not normalised) between a kit and the
// host parameter of a key. Both run on the audio thread: no allocation, no lock.

#include <cstddef>

#include "instrument/core/patch.h"
#include "instrument/ui/param/param_key.h"

namespace dobrix {

// The value of the key's field in the kit.
double read_plain(const Patch& kit, ParamKey key);

// Stores the value into the key's field, rounded half away from zero and saturated to the field's
// type but not clamped to the key's range: callers clamp the whole kit afterwards.
void write_plain(Patch& kit, ParamKey key, double value);

// The position of a source in FmSource::menu(), 0 for Off and for a source the menu lacks.
std::size_t fm_source_index(FmSource source);

}  // namespace dobrix
