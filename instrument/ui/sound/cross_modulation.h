#pragma once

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

// The sound page's cross-modulation panel for the selected pad: per oscillator its three FM
// slots (source, amount, arrow), the through-zero toggle and its name, then the panel's title.
void cross_modulation(varne::Ui& ui, View& view, Patch& kit, HostSurface& host,
                      varne::Point origin, bool& changed);

}  // namespace dobrix::sound
