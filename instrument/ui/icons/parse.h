#pragma once

#include <string_view>

#include "instrument/ui/icons/fallible.h"
#include "instrument/ui/icons/geom.h"

namespace dobrix::icons {

// Reads the subset of SVG the editor's icons use into stroked polylines in view-box units, or
// the message of the first problem. A pure function of the text, total on any input.
Fallible<Geom> parse(std::string_view text);

}  // namespace dobrix::icons
