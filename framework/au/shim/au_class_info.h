#pragma once

#include "framework/au/platform/vau_platform.h"
#include "framework/au/shim/au_shim_instance.h"

namespace varne::au_shim {

// The host document of an instance: its identity, the preset name and the state envelope (+1).
vcf_ref class_info_dictionary(AuShimInstance& instance);

// Applies a host document: the preset name, then the state (or the first legacy state the
// instance accepts). VAU_ERR_INVALID_PROPERTY_VALUE when it is not a dictionary.
vau_status apply_class_info(AuShimInstance& instance, vcf_ref dictionary);

// A four-character code as the host writes it: the first character in the high byte.
std::uint32_t host_code(std::uint32_t in_memory_code);

}  // namespace varne::au_shim
