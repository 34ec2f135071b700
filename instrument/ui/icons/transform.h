#pragma once

#include <string_view>

#include "instrument/ui/icons/fallible.h"
#include "instrument/ui/icons/matrix.h"

namespace dobrix::icons {

// A "transform" list (matrix, translate, scale, rotate, skewX, skewY; names case-sensitive) as
// one matrix; the last function in the list applies to points first, as in SVG.
Fallible<Matrix> parse_transform(std::string_view value);

}  // namespace dobrix::icons
