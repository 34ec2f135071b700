#pragma once

#include <optional>
#include <string_view>

#include "instrument/ui/icons/fallible.h"
#include "instrument/ui/icons/geom.h"

namespace dobrix::icons {

// A "stroke" value: none ("none", "transparent") turns stroking off; otherwise the paint
// ("currentColor", "white", "black", "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", "rgb(…)",
// "rgba(…)"), colours premultiplied.
Fallible<std::optional<Paint>> parse_paint(std::string_view value);

}  // namespace dobrix::icons
