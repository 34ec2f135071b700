#pragma once

#include <string_view>

#include "instrument/core/patch.h"

namespace dobrix::strings {

// The label of a note division as menus show it: "1/16", "1/4.", "1/8t".
std::string_view division_label(Division division);

}  // namespace dobrix::strings
