#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

// SOUND-PAGE SEAM: the sound page's panels that other work draws. The sound page already calls
// each in its place with the page's origin; each body is replaced by the work named beside it.

namespace dobrix::wires {
// The modulation wires over the shown sound, given the kit's macro values from before the page's
// edits (filled by the modulation wires work).
void overlay(varne::Ui& ui, View& view, Sound& sound, HostSurface& host, bool& changed,
             varne::Point origin, Viz& viz, std::size_t pad,
             const std::array<std::int32_t, kKitMacros>& macro_values);
}  // namespace dobrix::wires
