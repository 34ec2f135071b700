#include "framework/ui/gui/main_screen.h"

#include <unistd.h>

#include <cmath>

#include "framework/ui/gui/glfw_init.h"

namespace varne {

namespace {

// The initial thread of a Linux process has the process id as its thread id.
bool on_main_thread() { return ::gettid() == ::getpid(); }

// Points from screen pixels; a scale that is not a usable factor leaves the pixels as they are.
float to_points(int pixels, float scale) {
  const float factor = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
  return std::fabs(static_cast<float>(pixels) / factor);
}

}  // namespace

std::optional<MainScreen> main_screen() {
  if (!on_main_thread() || !glfw_ready()) return std::nullopt;
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  if (monitor == nullptr) return std::nullopt;
  const GLFWvidmode* mode = glfwGetVideoMode(monitor);
  if (mode == nullptr) return std::nullopt;
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  glfwGetMonitorContentScale(monitor, &scale_x, &scale_y);
  int x = 0;
  int y = 0;
  int work_width = 0;
  int work_height = 0;
  glfwGetMonitorWorkarea(monitor, &x, &y, &work_width, &work_height);
  MainScreen screen{to_points(mode->width, scale_x), to_points(mode->height, scale_y),
                    to_points(work_width, scale_x), to_points(work_height, scale_y)};
  if (!(screen.width >= 1.0f) || !(screen.height >= 1.0f)) return std::nullopt;
  return screen;
}

}  // namespace varne
