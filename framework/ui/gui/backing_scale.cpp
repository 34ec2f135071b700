/*
 * Works out the device-pixel scale an editor opens with. Without a window to ask, the process-wide
 * override comes first, then the primary monitor; with a parent view, its window comes first, then
 * the monitor, and the override is not consulted. The override is one atomic holding the bits of a
 * double, so a reader cannot see half of a write.
 */
#include "framework/ui/gui/backing_scale.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

#include "framework/ui/gui/glfw_init.h"
#include "framework/ui/gui/shell_view.h"
#include "framework/ui/gui/shell_window.h"

namespace varne {
namespace {

// The bits of the override scale; 0 means none.
std::atomic<std::uint64_t> override_bits{0};

// A NaN fails the comparison and passes through.
double at_least_one(double scale) { return scale < 1.0 ? 1.0 : scale; }

}  // namespace

std::optional<double> override_scale() {
  double value = std::bit_cast<double>(override_bits.load(std::memory_order_relaxed));
  if (!std::isfinite(value) || value <= 0.0) return std::nullopt;
  return value;
}

void set_override_scale(double value) {
  override_bits.store(std::bit_cast<std::uint64_t>(value), std::memory_order_relaxed);
}

std::optional<double> main_screen_scale() {
  if (!glfw_ready()) return std::nullopt;
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  if (monitor == nullptr) return std::nullopt;
  float x = 1.0f;
  float y = 1.0f;
  glfwGetMonitorContentScale(monitor, &x, &y);
  return x;
}

double backing_scale() {
  // The override skips the lower limit: 0.5 stays 0.5, while a monitor scale of 0.5 becomes 1.0.
  if (std::optional<double> forced = override_scale()) return *forced;
  std::optional<double> screen = main_screen_scale();
  return screen ? at_least_one(*screen) : 1.0;
}

double query_backing_scale(const ParentWindow& parent) {
  ShellView* view = parent.shell_view();
  if (view == nullptr) return 1.0;
  if (ShellHost* window = view->window()) return at_least_one(window->scale());
  std::optional<double> screen = main_screen_scale();
  return screen ? at_least_one(*screen) : 2.0;
}

}  // namespace varne
