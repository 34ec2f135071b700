#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varne {

// True for the code points of Unicode's White_Space property. Typed names and note texts are
// trimmed with this list rather than the C locale's isspace, which knows only ASCII.
bool is_white_space(char32_t cp);

// The text without leading and trailing white-space code points. Bytes that do not form valid
// UTF-8 count as ordinary characters and are never removed.
std::string_view trim_white_space(std::string_view text);

// Byte length of the first `max_chars` characters of the text (an invalid byte counts as one).
std::size_t prefix_bytes(std::string_view text, std::size_t max_chars);

// Number of characters of the text, counted as prefix_bytes counts them.
std::size_t char_count(std::string_view text);

bool is_valid_utf8(std::string_view text);

// The text with ASCII letters in lower case; every other byte kept as it is.
std::string ascii_lower(std::string_view text);
// The text with ASCII letters in upper case; every other byte kept as it is.
std::string ascii_upper(std::string_view text);

}  // namespace varne
