#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "instrument/core/json_doc.h"
#include "instrument/core/json_value.h"

namespace dobrix {

// Deepest nesting of arrays and objects a document may have; the outermost container is level 1.
inline constexpr int kJsonMaxDepth = 128;

// Most bytes a document's tree may take in memory; a document that would need more is refused
// before its tree is made.
inline constexpr std::size_t kJsonMaxTreeBytes = std::size_t(1) << 30;

// Reads one strict JSON document: no comments, trailing commas, NaN literals, byte-order mark,
// NUL byte, invalid UTF-8 or trailing garbage; no key twice in one object; at most
// kJsonMaxDepth levels; a tree of at most `max_tree_bytes`, which only tests lower. On failure
// gives nothing and, when `error` is given, says where and what went wrong.
std::optional<JsonDoc> read_json_doc(std::string_view text, std::string* error = nullptr,
                                     std::size_t max_tree_bytes = kJsonMaxTreeBytes);

// The same document as a built value, for code that edits or rewrites it.
std::optional<JsonValue> read_json(std::string_view text, std::string* error = nullptr);

}  // namespace dobrix
