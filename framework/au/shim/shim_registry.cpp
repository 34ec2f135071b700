#include "framework/au/shim/shim_registry.h"

namespace varne::au {

// No instance registry yet: no context is known.
vau_unit host_unit_of(void*) { return nullptr; }
std::uint64_t ctx_token(void*) { return 0; }
bool ctx_alive(void*, std::uint64_t) { return false; }

}  // namespace varne::au
