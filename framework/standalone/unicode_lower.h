#pragma once

#include <string>
#include <string_view>

namespace dobrix::varne_standalone {

// Full Unicode lower-casing of UTF-8 text under the root locale, so that the result does not
// depend on the user's locale ("İ" and "Σ" map the same everywhere). Bytes that are not valid
// UTF-8 become U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace dobrix::varne_standalone
