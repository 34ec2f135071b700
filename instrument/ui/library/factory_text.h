#pragma once

// The two forms in which the program carries built-in sound files. Both say version 2: the
// texts were first written in that version, and readers of every later version take them.

#include <string>

#include "instrument/core/patch.h"

namespace dobrix::presets {

// A factory sound: the compact sound file.
std::string factory_text(const Sound& sound);

// The init sound: the same document pretty-printed with a four-space indent.
std::string init_text(const Sound& sound);

}  // namespace dobrix::presets
