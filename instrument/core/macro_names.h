#pragma once

#include <array>
#include <string_view>

namespace dobrix {

// Default macro names written into a caller's buffer, for code that must not allocate (the kit
// clamp runs on the audio thread).
using MacroNameBuf = std::array<char, 32>;

std::string_view sound_macro_name_into(MacroNameBuf& buf, int s, int m);
std::string_view global_macro_name_into(MacroNameBuf& buf, int k);
// The unpadded form "Macro G1" that older kits used.
std::string_view legacy_global_macro_name_into(MacroNameBuf& buf, int k);

}  // namespace dobrix
