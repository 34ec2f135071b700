// The instrument as an Audio Unit: the framework's Audio Unit side bound to the instrument's
// runtime, registered when the library is loaded.

#include <cstdint>
#include <string_view>

#include "framework/au/au_binding.h"
#include "framework/au/au_register.h"
#include "framework/au/au_slots.h"
#include "framework/au/shim/au_exports.h"
#include "instrument/plugin/varne_runtime.h"

namespace dobrix {

namespace {

// The runtime's name in every fault line of the library.
constexpr std::string_view kTypeName = "dobrix::__varne_runtime::__HotShellWrapper";

std::uint32_t tail_of(varne::PluginRuntime& runtime, double rate) {
  auto& shell = static_cast<HotShellWrapper&>(runtime);
  return shell.logic().dsp().kit.tail_samples(static_cast<float>(rate));
}

// Function-local: the load path runs before namespace-scope initialisers may have run.
const varne::au::AuRuntimeBinding& binding() {
  static const varne::au::AuRuntimeBinding bound =
      varne::au::au_binding_for<HotShellWrapper>(kTypeName, &tail_of);
  return bound;
}

void* create_instance() { return varne::au::cb_create_with(binding()); }

}  // namespace

}  // namespace dobrix

extern "C" void varne_au_init(void) {
  const AuCallbacks callbacks = varne::au::au_callback_table(&dobrix::create_instance);
  varne::au::register_au_for<dobrix::HotShellWrapper>(dobrix::kTypeName, callbacks,
                                                      &varne_au_register_v2);
}
