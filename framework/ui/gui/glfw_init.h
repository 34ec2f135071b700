#pragma once

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace varne {

// Initialises GLFW on first use (main thread only). False when it cannot start, for example
// without a display; a later call tries again.
bool glfw_ready();
// Whether GLFW has been started, without trying to.
bool glfw_started();

}  // namespace varne
