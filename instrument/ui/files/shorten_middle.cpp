/*
 * Keeps the head and tail of a text, turning character counts into byte offsets before slicing.
 */
#include "instrument/ui/files/shorten_middle.h"

#include "framework/utils/unicode_text.h"

namespace dobrix::files {

std::string shorten_middle(std::string_view text, std::size_t max_chars) {
  const std::size_t n = varne::char_count(text);
  if (max_chars == 0 || max_chars >= n) return std::string(text);
  if (max_chars < 4) return std::string(max_chars, '.');
  // A limit of 10 gives head 3 and tail 4, the odd character going to the end.
  const std::size_t head = (max_chars - 3) / 2;
  const std::size_t tail = max_chars - 3 - head;
  std::string out(text.substr(0, varne::prefix_bytes(text, head)));
  out += "...";
  out += text.substr(varne::prefix_bytes(text, n - tail));
  return out;
}

}  // namespace dobrix::files
