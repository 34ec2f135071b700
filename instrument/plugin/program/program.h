#pragma once

// The standalone program: the instrument on the standalone host.

#include "framework/standalone/launch.h"

namespace dobrix {

// Marks the process as the standalone program: every plug-in logic created afterwards switches
// its kit's clock override on, since no host clock is there to follow.
void prefer_internal_clock();

// Installs the process's standalone link over the launch's arguments and device layers. The link
// is never freed; a later call replaces it.
void link_standalone(const varne_standalone::Launch& launch);

// The program: SIGPIPE ignored first (before any thread exists), then the clock flag, then the
// standalone link, then the standalone host with both launch defaults unset. Answers the exit
// status when the chosen mode returns.
int main(int argc, const char* const* argv);

}  // namespace dobrix
