#pragma once

// Loading a catalog kit into the working kit: a row picked in the kit menu, or the previous or
// next kit of the catalog's flat list.

#include <cstddef>
#include <span>
#include <utility>

#include "instrument/core/patch.h"
#include "instrument/ui/step/frame_step.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/view/view.h"

namespace dobrix {

// Installs the kit of the menu row at `path` and sends it to the host: (true, its index in the
// flat list). (false, 0) for a row that is no kit; (false, index) when the catalog is busy or
// shorter than the index, and the kit stays as it was.
std::pair<bool, std::size_t> apply_kit(Patch& patch, HostSurface& host,
                                       std::span<const std::size_t> path, bool& changed);

// Loads the previous (-1) or next (+1) kit of the rebuilt catalog, wrapping at both ends; a kit
// that matches none starts from the first (next) or the last (previous).
void step_kit(View& view, Patch& patch, HostSurface& host, int direction, bool& changed);
void step_kit(FrameStep& step, int direction);

}  // namespace dobrix
