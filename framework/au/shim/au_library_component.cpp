// The library's component entry points, over the globals that registration set.

#include "framework/au/shim/au_component.h"
#include "framework/au/shim/au_ctx_registry.h"
#include "framework/au/shim/au_exports.h"
#include "framework/au/shim/au_shim_process.h"

namespace varne::au_shim {

ShimProcess& library_process() {
  // Registration ran at load time, before any host call: the globals are final here.
  static ShimProcess process(g_descriptor, g_callbacks, g_param_descriptors, g_num_params);
  return process;
}

}  // namespace varne::au_shim

extern "C" {

VARNE_AU_EXPORT vau_plugin_interface* VarneAUFactory(
    const vau_component_description* description) {
  return varne::au_shim::varne_au_v2_factory_bridge(varne::au_shim::library_process(),
                                                    description);
}

std::uint64_t varne_au_v2_ctx_token(const void* context) {
  return varne::au_shim::library_process().registry().token(context);
}

bool varne_au_v2_ctx_alive(const void* context, std::uint64_t token) {
  return varne::au_shim::library_process().registry().alive(context, token);
}

}  // extern "C"
