#pragma once

#include <cstdint>

#include "framework/au/platform/vau_platform.h"

namespace varne::au {

// The instance registry's answers for a framework context (placeholders until the registry lands).
vau_unit host_unit_of(void* ctx);
std::uint64_t ctx_token(void* ctx);
bool ctx_alive(void* ctx, std::uint64_t token);

}  // namespace varne::au
