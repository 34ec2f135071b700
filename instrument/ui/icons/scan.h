#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "instrument/ui/icons/fallible.h"

namespace dobrix::icons {

// A cursor over SVG number text (path data, lists, single attribute values).
struct Scan {
  std::string_view text;
  std::size_t pos = 0;

  // Skips whitespace and commas, then reads one number: optional sign, digits with at most one
  // ".", and an exponent only when a digit follows the "e". Without a mantissa digit the answer
  // is none and the position stays at the offending character.
  std::optional<float> number();
  // Skips whitespace and commas; whether the text is used up.
  bool at_end();
};

// Every number of a list separated by whitespace or commas; other text anywhere fails with
// "bad number in {text}".
Fallible<std::vector<float>> numbers(std::string_view text);

}  // namespace dobrix::icons
