#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "framework/au/au_instance.h"
#include "framework/core/plugin_export.h"

namespace varne::au {

// The binding of a runtime type built on the framework's standard runtime: creation, its editor
// builder over the shared parameters and its task spawners; the plug-in adds its printed type
// name and its tail.
template <PluginExport Runtime>
requires requires(Runtime& runtime) {
  runtime.plugin_params();
  runtime.task_spawners();
  runtime.latency();
}
AuRuntimeBinding au_binding_for(std::string_view type_name,
                                std::uint32_t (*tail_samples)(PluginRuntime&, double)) {
  AuRuntimeBinding binding;
  binding.type_name = type_name;
  binding.create = []() -> std::unique_ptr<PluginRuntime> { return Runtime::create(); };
  binding.tail_samples = tail_samples;
  binding.editor_builder = [](PluginRuntime& runtime) -> std::function<std::unique_ptr<Editor>()> {
    auto builder = Runtime::editor_builder();
    if (!builder) return {};
    auto params = static_cast<Runtime&>(runtime).plugin_params();
    return [build = std::move(*builder), params]() -> std::unique_ptr<Editor> {
      return build(params);
    };
  };
  binding.latency_samples = [](PluginRuntime& runtime) -> std::uint32_t {
    return static_cast<Runtime&>(runtime).latency();
  };
  binding.task_spawners = [](PluginRuntime& runtime) -> std::shared_ptr<const TaskSpawnerList> {
    return static_cast<Runtime&>(runtime).task_spawners();
  };
  return binding;
}

}  // namespace varne::au
