#pragma once

#include <cstdint>
#include <string_view>

#include "instrument/ui/icons/icon.h"

// Test access to the process-wide icon cells; nothing in the program calls it.
namespace dobrix::icons::seam {

// The icon is parsed from `text` instead of its embedded text; takes effect only before the
// icon's first use.
void replace_text(Icon icon, std::string_view text);

// How many icon texts this process has parsed.
std::uint64_t parse_count();

}  // namespace dobrix::icons::seam
