#pragma once

#include <string>
#include <string_view>

namespace varne {

// The W3C UI Events code of a GLFW key (GLFW names keys by their US-layout position):
// "KeyA", "Digit1", "Comma", "Semicolon", "ArrowUp"…; "Unidentified" for any other.
std::string_view w3c_code(int glfw_key);

// The W3C key value of a GLFW key: the name of a named key ("Escape", "Shift", "F5"), " " for
// the space bar, else the character the key types in the active layout without modifiers
// ("a", ";"); "Unidentified" when there is none. Needs GLFW started for layout lookups.
std::string w3c_key(int glfw_key, int scancode);

}  // namespace varne
