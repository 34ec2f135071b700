#pragma once

#include <string>
#include <vector>

namespace dobrix::testing {

// The lines a test captured from stderr.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// True when `text` is exactly one line beginning with `prefix`, or empty when `prefix` is empty.
inline bool one_line_or_none(const std::string& text, const std::string& prefix) {
  const std::vector<std::string> lines = lines_of(text);
  if (prefix.empty()) return lines.empty();
  return lines.size() == 1 && lines[0].starts_with(prefix);
}

}  // namespace dobrix::testing
