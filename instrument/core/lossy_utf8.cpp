#include "instrument/core/lossy_utf8.h"

#include <utf8.h>

#include <iterator>

namespace dobrix {

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  // Only a starting size: U+FFFD takes three bytes, so one stray byte makes the result longer than
  // the input.
  out.reserve(bytes.size());
  utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(out));
  return out;
}

}  // namespace dobrix
