#pragma once

#include "framework/core/plugin_info.h"

namespace dobrix {

// The instrument's constant identity, as hosts and state files know it.
varne::PluginInfo dobrix_info();

}  // namespace dobrix
