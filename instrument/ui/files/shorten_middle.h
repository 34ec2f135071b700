#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dobrix::files {

// The text cut in its middle to `max_chars` characters, "..." marking the cut: the first and last
// characters, which tell file names and paths apart, stay. Unchanged when it fits or when the
// limit is 0; a limit of 1 to 3 leaves only full stops. Counts characters, not bytes.
std::string shorten_middle(std::string_view text, std::size_t max_chars);

}  // namespace dobrix::files
