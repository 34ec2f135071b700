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

// The sound page's filters: kind, cutoff, resonance, drive, chain, gain and pan.
void filter_panel(varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz& viz,
                  varne::Point origin, bool& changed);

}  // namespace dobrix::sound
