#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "instrument/ui/view/macro_ref.h"

namespace varne {
class Ui;
}

namespace dobrix {
class HostSurface;
struct Patch;
struct View;
struct Viz;
}  // namespace dobrix

namespace dobrix::macros {

// The value at pointer height `py` on a slider from `top` to `bottom`: the share of the height
// above the pointer times 127, rounded half away from zero; 0 for an area at most 1 point high.
std::int32_t slider_value(float top, float bottom, float py);

// One macro's column at design (x, y) from `origin`, `width` wide: its stripe and value, the value
// slider, the controller row that opens the controller menu, the name (a double click renames it
// in place) and its learn mark. `group` keeps the ids of the kit area (0) and of the two sound
// areas (0, 1) apart. Slider edits go to the host and the kit and set `changed`.
void slider_column(const varne::Ui& ui, View& view, Patch& patch, HostSurface& host, Viz& viz,
                   varne::Point origin, float x, float y, float width, std::size_t group,
                   MacroRef target, varne::Color32 color, bool& changed);

}  // namespace dobrix::macros
