/*
 * Pads a short text with spaces between two step marks; an odd space goes right, so one character
 * gets one before and two after.
 */
#include "instrument/ui/sound/label_text.h"

#include <algorithm>
#include <cstddef>

#include "framework/utils/unicode_text.h"

namespace dobrix::sound {

std::string slot4(std::string_view text) {
  const std::size_t n = varne::char_count(text);
  const std::size_t pad = n < 5 ? 4 - std::min<std::size_t>(n, 4) : 0;
  std::string out = "- ";
  out.append(pad / 2, ' ');
  out.append(text);
  out.append(pad - pad / 2, ' ');
  out += " +";
  return out;
}

}  // namespace dobrix::sound
