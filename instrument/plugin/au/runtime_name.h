#pragma once

#include <string_view>

namespace dobrix {

// The instrument runtime's name in every fault line of the plug-in library.
inline constexpr std::string_view kRuntimeTypeName = "dobrix::__varne_runtime::__HotShellWrapper";

}  // namespace dobrix
