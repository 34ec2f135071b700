/*
 * Starts GLFW once and remembers only success.
 */
#include "framework/ui/gui/glfw_init.h"

#include <string>

#include "framework/utils/log.h"

namespace varne {

namespace {

bool ready = false;

}  // namespace

bool glfw_started() { return ready; }

bool glfw_ready() {
  if (ready) return true;
  // Set before glfwInit, which GLFW permits, so that errors during the start are logged too.
  glfwSetErrorCallback([](int code, const char* text) {
    log::warn("varne_gui::platform", "glfw error " + std::to_string(code) + ": " + text);
  });
  ready = glfwInit() == GLFW_TRUE;
  return ready;
}

}  // namespace varne
