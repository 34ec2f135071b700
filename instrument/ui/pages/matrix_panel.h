#pragma once

#include "framework/ui/painter.h"
#include "instrument/core/patch.h"
#include "instrument/core/viz.h"

namespace varne {
class Ui;
}

namespace dobrix {
class HostSurface;
struct View;
}  // namespace dobrix

namespace dobrix::sound {

// The modulation matrix: four of the sound's 32 slots (source, destination, amount) with the
// wheel and a scroll bar over them.
void matrix_panel(varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz& viz,
                  varne::Point origin, bool& changed);

}  // namespace dobrix::sound
