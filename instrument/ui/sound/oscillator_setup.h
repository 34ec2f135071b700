#pragma once

#include <string_view>

#include "framework/ui/painter.h"
#include "instrument/core/patch.h"

namespace varne {
class Ui;
}

namespace dobrix {
class HostSurface;
struct View;
}  // namespace dobrix

namespace dobrix::sound {

// The three-letter name of a wave on its selector.
std::string_view wave_name(Wave wave);
// White and pink noise have no pitch, phase or shape.
bool is_noise(Wave wave);

// The sound page's first panel for the selected pad: per oscillator its wave selector, pitch,
// cents and shape, then the panel's title. `origin` is the page's top-left point.
void oscillator_setup(varne::Ui& ui, View& view, Patch& kit, HostSurface& host,
                      varne::Point origin, bool& changed);

}  // namespace dobrix::sound
