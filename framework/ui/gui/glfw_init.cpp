#include "framework/ui/gui/glfw_init.h"

#include <string>

#include "framework/utils/log.h"

namespace varne {

bool glfw_ready() {
  static bool ready = false;
  if (ready) return true;
  glfwSetErrorCallback([](int code, const char* text) {
    log::warn("varne_gui::platform", "glfw error " + std::to_string(code) + ": " + text);
  });
  ready = glfwInit() == GLFW_TRUE;
  return ready;
}

}  // namespace varne
