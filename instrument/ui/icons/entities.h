#pragma once

#include <string>
#include <string_view>

namespace dobrix::icons {

// Replaces the five named references and numeric ones (decimal "&#…;", hex "&#x…;") that name a
// Unicode scalar value. One level only ("&amp;lt;" gives "&lt;"); anything else between "&" and
// ";" stays as written, and an "&" with no ";" after it keeps the rest of the text unchanged.
std::string decode_entities(std::string_view text);

}  // namespace dobrix::icons
