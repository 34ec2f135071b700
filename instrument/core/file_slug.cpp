#include "instrument/core/file_slug.h"

namespace dobrix {

std::string file_slug(std::string_view text) {
  std::string slug;
  // Bytes, not characters: every byte of a non-ASCII character is a separator, and a run of
  // separators gives one "-" either way.
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      slug += char(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      slug += c;
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  if (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug.empty() ? "sound" : slug;
}

std::string sound_file_name(std::string_view name) { return file_slug(name) + "-dbz.json"; }

}  // namespace dobrix
