#pragma once

#include <string>
#include <string_view>

namespace dobrix::sound {

// A value's text centred in 4 characters (counted as characters, not bytes) between the step
// marks: "C2" gives "-  C2  +". A text of 5 characters or more is not widened.
std::string slot4(std::string_view text);

}  // namespace dobrix::sound
