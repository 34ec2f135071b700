#pragma once

// The editor frame's two exchanges with an automating host: every value is read into the kit at
// the frame's start and what the frame moved is sent back at its end.

#include <vector>

#include "instrument/core/patch.h"
#include "instrument/ui/host/host.h"

namespace dobrix {

// The host's values, in key order, written into the kit; empty when the host does not automate.
std::vector<double> pull_from_host(HostSurface& host, Patch& kit);

// Sends back only what moved beyond rounding since the pull.
void push_to_host(HostSurface& host, const Patch& kit, const std::vector<double>& pulled);

}  // namespace dobrix
