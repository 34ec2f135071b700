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

// The macro columns at the page's right edge: the kit's 16 macros, then the shown sound's 8.
void macro_panel(varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz& viz,
                 varne::Point origin, bool& changed);

}  // namespace dobrix::sound
