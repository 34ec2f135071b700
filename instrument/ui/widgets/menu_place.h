#pragma once

#include "framework/ui/painter.h"

namespace dobrix::widgets {

// Where a popup panel of `width` × `height` stands against the `anchor` that opened it, inside
// `area`: below the anchor unless it would pass the area's bottom, then above (with `above` the
// other way round); its left edge at the anchor's, pushed left to fit and never left of the
// area; the area's top wins over its bottom when the panel is taller than the area.
varne::Rect place_menu(const varne::Rect& area, const varne::Rect& anchor, float width,
                       float height, bool above);

}  // namespace dobrix::widgets
