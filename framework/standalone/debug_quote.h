#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dobrix::varne_standalone {

// The text in double quotes with backslash escapes: \0 \t \r \n \\ \" for those characters,
// \u{hex} for other control, format, separator (but the space) and unassigned code points and
// for combining marks, \xHH for each byte that is not valid UTF-8. Everything else is kept, so
// an argument prints as the user typed it while stray bytes stay visible.
std::string debug_quoted(std::string_view bytes);

// The texts as a list: each quoted as above, ", " between them, in square brackets.
std::string debug_list(const std::vector<std::string>& texts);

}  // namespace dobrix::varne_standalone
