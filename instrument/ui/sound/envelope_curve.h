#pragma once

#include <vector>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "instrument/core/patch.h"

namespace varne {
class Ui;
}

namespace dobrix::sound {

// The corners of an envelope's curve in `rect`, 2 points inside its top and bottom: start, peak,
// then with a sustain the plateau (always 0.45 of the time axis), and the end. Three points
// without a sustain, five with one.
std::vector<varne::Point> envelope_points(const varne::Rect& rect, const Adsr& adsr);

// The curve as one open line, 1.2 points wide whatever the scale.
void draw_env(const varne::Ui& ui, const varne::Rect& rect, const Adsr& adsr,
              varne::Color32 color);

}  // namespace dobrix::sound
