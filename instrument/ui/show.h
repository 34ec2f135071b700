#pragma once

#include <cstdint>
#include <utility>

#include "framework/ui/ui_pass.h"
#include "instrument/core/patch.h"
#include "instrument/core/viz.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/view/view.h"

namespace dobrix {

// The editor's frame over the area of `ui`: pulls the host's values into the kit, draws the
// screens and the dialogs, and sends the host what the editor changed. True when the frame
// changed the kit (host pulls and scale changes do not count). Main thread only; it never
// touches the shared kit.
bool show(varne::Ui& ui, View& view, Patch& patch, HostSurface& host, Viz& viz);

// The editor scale for an area of `width` x `height` points: the fit of the design size when both
// sides exceed 8 points (never below 0.05), else the chosen percentage.
float frame_scale(float width, float height, std::uint16_t scale_percent);

// The window size in points that a UI scale of `percent` asks the host for.
std::pair<std::uint32_t, std::uint32_t> editor_size_for(std::uint16_t percent);

}  // namespace dobrix
