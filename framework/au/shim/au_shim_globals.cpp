#include "framework/au/shim/au_exports.h"

// Constant-initialised: the library's constructor may run before any dynamic initialiser.
extern "C" {

const AuComponentDescriptor* g_descriptor = nullptr;
const AuCallbacks* g_callbacks = nullptr;
const AuParamDescriptor* g_param_descriptors = nullptr;
uint32_t g_num_params = 0;

}  // extern "C"

// Weak: a shim linked without a plug-in (its own tests) has no plug-in to register.
extern "C" __attribute__((weak)) void varne_au_init(void);

namespace {

bool g_registered = false;

// The library's only static initialiser: registers the plug-in when the library is loaded, before
// a host can open an instance. A shim linked without a plug-in (its own tests) has none to run.
__attribute__((constructor)) void au_shim_constructor() {
  if (&varne_au_init != nullptr) varne_au_init();
}

}  // namespace

extern "C" void varne_au_register_v2(const AuComponentDescriptor* descriptor,
                                     const AuCallbacks* callbacks, const AuParamDescriptor* params,
                                     uint32_t num_params) {
  if (g_registered) return;
  g_descriptor = descriptor;
  g_callbacks = callbacks;
  g_param_descriptors = params;
  g_num_params = num_params;
  g_registered = true;
}
