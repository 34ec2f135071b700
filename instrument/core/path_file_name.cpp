/*
 * Finds a path's last real component by cutting pieces off the right until one is neither empty
 * nor "."; the result is a view into the caller's text.
 */
#include "instrument/core/path_file_name.h"

namespace dobrix {

std::optional<std::string_view> path_file_name(std::string_view path) {
  while (!path.empty()) {
    std::size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!last.empty() && last != ".") {
      if (last == "..") return std::nullopt;
      return last;
    }
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
  }
  return std::nullopt;
}

}  // namespace dobrix
