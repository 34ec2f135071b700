#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "instrument/ui/icons/fallible.h"

namespace dobrix::icons {

// (name, value) pairs in document order; names ASCII-lowercased, values with references decoded.
using Attributes = std::vector<std::pair<std::string, std::string>>;

// One tag of an SVG document.
struct Tag {
  enum class Kind : std::uint8_t { Open, Closing, SelfClosing };
  std::string name;  // ASCII-lowercased
  Attributes attributes;
  Kind kind = Kind::Open;
};

// The document's tags in one pass; comments, declarations, processing instructions and text
// between tags are skipped.
Fallible<std::vector<Tag>> tokenize(std::string_view text);

}  // namespace dobrix::icons
