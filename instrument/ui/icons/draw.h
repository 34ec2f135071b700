#pragma once

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/icons/icon.h"

namespace dobrix::icons {

// Paints the icon fitted whole into `rect` (points) and centred, keeping its aspect ratio, with
// `color` (premultiplied) in place of the icon's current colour: one open polyline per stroke,
// 1.5 × scale wide and never thinner than 1 point. A box without area draws nothing.
void draw(const varne::Ui& ui, const varne::Rect& rect, Icon icon, varne::Color32 color);

}  // namespace dobrix::icons
