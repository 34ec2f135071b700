/*
 * Builds the default names of macros by formatting them into a buffer the caller supplies. The
 * `_into` functions return a view of that buffer, so it must outlive the view; the string versions
 * copy out of a local buffer instead.
 */
#include "instrument/core/macro_names.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "instrument/core/patch.h"

namespace dobrix {

namespace {

template <typename... Args>
std::string_view format_into(MacroNameBuf& buf, const char* format, Args... args) {
  // snprintf returns the length the full text needs, which can exceed the buffer, so the view is
  // cut to what was stored before the terminator. An error gives an empty view.
  int n = std::snprintf(buf.data(), buf.size(), format, args...);
  return {buf.data(), n < 0 ? 0 : std::min(std::size_t(n), buf.size() - 1)};
}

}  // namespace

std::string_view sound_macro_name_into(MacroNameBuf& buf, int s, int m) {
  // 0 gives A and 24 gives Y; from 25 on every sound shares Z.
  char letter = s < 25 ? char('A' + s) : 'Z';
  return format_into(buf, "Macro %c%d", letter, m + 1);
}

std::string_view global_macro_name_into(MacroNameBuf& buf, int k) {
  return format_into(buf, "Macro G%02d", k + 1);
}

// Without zero padding: index 0 gives "Macro G1" here but "Macro G01" above, and from index 9 both
// agree.
std::string_view legacy_global_macro_name_into(MacroNameBuf& buf, int k) {
  return format_into(buf, "Macro G%d", k + 1);
}

std::string sound_macro_name(int s, int m) {
  MacroNameBuf buf;
  return std::string(sound_macro_name_into(buf, s, m));
}

std::string global_macro_name(int k) {
  MacroNameBuf buf;
  return std::string(global_macro_name_into(buf, k));
}

std::array<Macro, kKitMacros> default_global_macros() {
  std::array<Macro, kKitMacros> macros{};
  for (int k = 0; k < kKitMacros; ++k) {
    MacroNameBuf buf;
    macros[k].name = Name::capped(global_macro_name_into(buf, k), Name::kMaxChars);
  }
  return macros;
}

}  // namespace dobrix
