#pragma once

#include <optional>
#include <string>

#include "instrument/core/json_value.h"

namespace dobrix {

// The document as settings files hold it: two-space indent, "key": value, one element per line,
// [] and {} when empty, and one trailing line break. Nothing when a key or string is not valid
// UTF-8: a settings file is never written with text it could not read back. `indent` spaces per
// level; the built-in init sound is four-space indented.
std::optional<std::string> pretty_json(const JsonValue& document, int indent = 2);

}  // namespace dobrix
