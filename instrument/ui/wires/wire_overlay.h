#pragma once

#include <cstddef>

#include "framework/ui/painter.h"
#include "instrument/core/patch.h"
#include "instrument/core/viz.h"
#include "instrument/ui/wires/wire_meters.h"

namespace varne {
class Ui;
}

namespace dobrix {
class HostSurface;
struct View;
}  // namespace dobrix

namespace dobrix::wires {

// The modulation wires over the sound page of pad `pad` (its `sound`), drawn last so they lie on
// the panels: key M, dragging a cable from a jack onto a dock, the cables, the live meters and a
// click on a cable opening its amount card. `kit_macros` are the kit's macro values from before
// the page's edits. Sets `changed` when it alters the sound.
void overlay(varne::Ui& ui, View& view, Sound& sound, HostSurface& host, bool& changed,
             varne::Point origin, Viz& viz, std::size_t pad, const KitMacroValues& kit_macros);

}  // namespace dobrix::wires
