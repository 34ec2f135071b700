#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "instrument/core/json_value.h"

namespace dobrix {

// Deepest nesting of arrays and objects a document may have; the outermost container is level 1.
inline constexpr int kJsonMaxDepth = 128;

// Reads one strict JSON document: no comments, trailing commas, NaN literals, byte-order mark,
// NUL byte, invalid UTF-8 or trailing garbage; no key twice in one object; at most
// kJsonMaxDepth levels. On failure gives nothing and, when `error` is given, says where and what
// went wrong.
std::optional<JsonValue> read_json(std::string_view text, std::string* error = nullptr);

}  // namespace dobrix
