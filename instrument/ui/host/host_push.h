#pragma once

// Sending a loaded sound or kit to the host's parameters, so that the host (and its automation)
// hears of values that changed without a gesture.

#include <cstddef>

#include "instrument/core/patch.h"
#include "instrument/ui/host/host.h"

namespace dobrix {

// The 171 parameters of pad `slot`, its sound macros included, in host order.
void push_host_sound(HostSurface& host, const Patch& patch, std::size_t slot);
// All 1042 parameters in host order: the six pads, then the kit macros. Sent whether or not the
// host automates them.
void push_host_sounds(HostSurface& host, const Patch& patch);

}  // namespace dobrix
