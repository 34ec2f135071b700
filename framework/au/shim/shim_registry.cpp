/*
 * Free functions that answer questions about a framework context from the registry inside the
 * library's process object, so a caller needs to know neither that object nor the instance type.
 */
#include "framework/au/shim/shim_registry.h"

#include "framework/au/shim/au_shim_instance.h"
#include "framework/au/shim/au_shim_process.h"

namespace varne::au {

vau_unit host_unit_of(void* ctx) {
  if (ctx == nullptr) return nullptr;
  au_shim::AuShimInstance* instance = au_shim::library_process().registry().instance(ctx);
  return instance != nullptr ? instance->unit : nullptr;
}

std::uint64_t ctx_token(void* ctx) { return au_shim::library_process().registry().token(ctx); }

bool ctx_alive(void* ctx, std::uint64_t token) {
  return au_shim::library_process().registry().alive(ctx, token);
}

}  // namespace varne::au
