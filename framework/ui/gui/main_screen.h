#pragma once

#include <optional>

namespace varne {

// The primary monitor's full size and its work area (without panels and docks), in points.
struct MainScreen {
  float width = 0.0f;
  float height = 0.0f;
  float visible_width = 0.0f;
  float visible_height = 0.0f;
};

// The primary monitor's video mode and work area divided by its content scale. None off the
// process's main thread (GLFW may only be used there), without a display or monitor, or when the
// size is below one point.
std::optional<MainScreen> main_screen();

}  // namespace varne
