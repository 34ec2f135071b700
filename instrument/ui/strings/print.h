#pragma once

#include <cstdio>
#include <string>

namespace dobrix::strings {

// printf into a new text (the compiler's library has no <format>). The texts here are short
// labels; a longer result is cut at 127 bytes.
template <class... Args>
std::string print(const char* format, Args... args) {
  char buf[128];
  const int n = std::snprintf(buf, sizeof buf, format, args...);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n)
                                                                     : sizeof buf - 1);
}

}  // namespace dobrix::strings
