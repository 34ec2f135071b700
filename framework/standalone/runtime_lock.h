#pragma once

#include <memory>

#include "framework/core/plugin_runtime.h"
#include "framework/utils/poison_mutex.h"

namespace dobrix::varne_standalone {

// The plug-in runtime as the standalone shares it: the audio callback try-locks it, the main
// thread (presets, state) locks it.
using RuntimeLock = varne::PoisonMutex<std::unique_ptr<varne::PluginRuntime>>;

}  // namespace dobrix::varne_standalone
