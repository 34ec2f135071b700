#pragma once

// The instrument's runtime: what the standalone host and the Audio Unit library create and drive.
// The framework's standard runtime does every step (creation, reset, per-chunk processing with
// flush-to-zero, snapshot publishing, state loading) over the instrument's logic and parameters.

#include "framework/core/plugin_export.h"
#include "framework/core/static_shell.h"
#include "instrument/plugin/bank.h"
#include "instrument/plugin/dobrix.h"

namespace dobrix {

using HotShellWrapper = varne::StaticShell<Dobrix, DobrixParams>;

static_assert(varne::PluginExport<HotShellWrapper>);

}  // namespace dobrix
