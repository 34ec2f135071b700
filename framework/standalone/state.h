#pragma once

#include <filesystem>

#include "framework/core/plugin_runtime.h"

namespace dobrix::varne_standalone::state {

// The "--state" load: a state envelope or a preset file of this plug-in, restored into the
// runtime before it is shared. Each failure prints one line on stderr; values set before the
// plug-in rejected its custom blob stay.
void load_into(varne::PluginRuntime& runtime, const std::filesystem::path& path);

}  // namespace dobrix::varne_standalone::state
