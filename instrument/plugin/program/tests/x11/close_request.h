#pragma once

#include <string>

namespace dobrix::testing {

// Asks a window to close as a window manager's close button does (a WM_DELETE_WINDOW message
// under WM_PROTOCOLS); `window` is its id as xdotool gives it. False when the X server could not
// be reached or the id is not a number.
bool ask_window_to_close(const std::string& window);

}  // namespace dobrix::testing
