#pragma once

#include <cstdint>
#include <string>

#include "instrument/core/patch.h"

// The short labels of modulation sources and destinations that the matrix, the wires and the
// macro screens show. Indices are shown counted from 1.
namespace dobrix::strings::modulation {

// The label of a source: "Vel", "LFO 2", "Macro G03", "Modwheel" or "CC 05" for a controller
// source (`cc` counts only there), "--" for Off and unknown kinds.
std::string source(ModSourceKind kind, std::uint8_t index, std::uint8_t cc);

// The label of a destination: "OSC 1 Pitch", "FM O1/3 Amp", "MIX O2 → F4", "--" for Off and
// unknown kinds.
std::string dest(ModDest dest);

}  // namespace dobrix::strings::modulation
