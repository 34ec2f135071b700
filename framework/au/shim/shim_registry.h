#pragma once

#include <cstdint>

#include "framework/au/platform/vau_platform.h"

namespace varne::au {

// The library's instance registry, asked by framework context: the host's handle of the instance
// (null when unknown or not open), its token, and whether it is still the same live instance.
vau_unit host_unit_of(void* ctx);
std::uint64_t ctx_token(void* ctx);
bool ctx_alive(void* ctx, std::uint64_t token);

}  // namespace varne::au
