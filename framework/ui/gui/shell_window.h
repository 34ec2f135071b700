#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/gui/shell_view.h"

struct GLFWwindow;

namespace varne {

struct WindowOptions {
  std::string title;
  std::uint32_t width = 1;  // content size in logical points
  std::uint32_t height = 1;
};

// A top-level window of the shell over GLFW (X11) with an OpenGL 3.3 core context. Its content
// view covers the whole window; child views of the content view are composited into it. Main
// thread only. X11 sizes are pixels: points are pixels divided by the window's content scale.
class ShellWindow {
 public:
  static constexpr std::chrono::milliseconds kFrameInterval{15};

  // A new window, shown; none with the reason in `error` when no window can be made.
  static std::unique_ptr<ShellWindow> open(const WindowOptions& options, std::string* error);
  ~ShellWindow();
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;

  ShellView& content() { return *content_; }
  GLFWwindow* native() const { return window_; }
  // Device pixels per point of the window.
  double scale() const;

  // Runs the event loop: events as they come, and every 15 ms one frame (the content view's
  // handler, then each child's). Returns after the window was asked to close and its handler
  // got WillClose.
  void run();
  // Ends the loop as the window's close button does.
  void request_close();

  void set_resizable(bool resizable);
  // Content limits in points (each minimum at least 1) and an optional aspect ratio, applied
  // when both terms are non-zero.
  void set_content_limits(std::uint32_t min_width, std::uint32_t min_height,
                          std::uint32_t max_width, std::uint32_t max_height,
                          std::optional<std::pair<std::uint32_t, std::uint32_t>> aspect);
  void pin_content_size(std::uint32_t width, std::uint32_t height);
  void resize_content(std::uint32_t width, std::uint32_t height);
  // The content size in points, each side rounded half away from zero; none when a side is not
  // positive.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> content_logical_size() const;

  void make_current() const;
  // Something shown changed: the window composites at the end of this frame.
  void mark_damaged() { damaged_ = true; }
  // Draws the black background and every presented child view into the back buffer.
  void composite();
  // The back buffer as RGBA bytes, top row first (for tests and screenshots of the window).
  std::vector<std::uint8_t> read_pixels(std::uint32_t& width, std::uint32_t& height) const;

 private:
  ShellWindow() = default;
  void frame();
  void present_if_damaged();
  void update_content_frame();
  std::uint32_t to_pixels(std::uint32_t points) const;

  GLFWwindow* window_ = nullptr;
  std::unique_ptr<ShellView> content_;
  bool damaged_ = true;
};

}  // namespace varne
