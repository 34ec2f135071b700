#pragma once

#include <concepts>
#include <memory>
#include <vector>

#include "framework/core/plugin_runtime.h"
#include "framework/params/param_info.h"

namespace varne {

// How a host creates a plug-in: implemented by the runtime type itself, so hosts are generic over
// it. `editor_builder` gives an optional callable that builds the editor from the shared
// parameter set; `param_infos_static` describes the parameters without creating a runtime.
template <class Runtime>
concept PluginExport = std::derived_from<Runtime, PluginRuntime> && requires {
  { Runtime::create() } -> std::same_as<std::unique_ptr<Runtime>>;
  Runtime::editor_builder();
  { Runtime::param_infos_static() } -> std::same_as<std::vector<ParamInfo>>;
};

}  // namespace varne
