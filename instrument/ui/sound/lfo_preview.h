#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "instrument/core/patch.h"

namespace varne {
class Ui;
}

namespace dobrix::sound {

// The made-up level (-1..1) of random step `k` in a preview: fixed per step number, so the
// picture moves with the phase without knowing the engine's random values.
double preview_level(std::int32_t k);

// The sine preview: 33 points across `rect` at `phase` (cycles; any value, wrapped).
std::vector<varne::Point> sine_lfo(const varne::Rect& rect, float phase);

// Square, ramp, saw or triangle: the corners of one cycle, a jump drawn as two points on one x.
std::vector<varne::Point> piecewise_lfo(const varne::Rect& rect, LfoShape shape, float phase);

// Sample-and-hold (four flat steps a cycle), or with `smooth` sample-and-glide (33 points).
std::vector<varne::Point> stepped_lfo(const varne::Rect& rect, bool smooth, float phase);

// The preview of any shape.
std::vector<varne::Point> lfo_points(const varne::Rect& rect, LfoShape shape, float phase);

// The preview as one open line, 1.2 points wide whatever the scale.
void draw_lfo(const varne::Ui& ui, const varne::Rect& rect, LfoShape shape, float phase,
              varne::Color32 color);

}  // namespace dobrix::sound
