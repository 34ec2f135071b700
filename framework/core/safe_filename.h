#pragma once

#include <string>
#include <string_view>

namespace varne {

// The text as one file-name component: control characters (U+0000 to U+001F, U+007F to U+009F)
// and " * / : < > ? \ | become "-", a run of them a single "-"; then white space, "-" and "."
// are trimmed from both ends. Works on code points; bytes that are not UTF-8 count as U+FFFD.
// The result may be empty, which callers treat as no name.
std::string safe_filename(std::string_view text);

}  // namespace varne
