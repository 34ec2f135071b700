#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/gui/shell_event.h"
#include "framework/ui/gui/shell_host.h"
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
//
// Input: pointer, wheel and drops go to the view under the pointer (while a button is held, to
// the view that got its press), with positions in points relative to that view (drops: to the
// window). Keys go to the focused child view (the last one clicked, else the topmost); when it
// answers Ignored, or there is none, to the content view. A key press carries the text its
// character events typed right after it.
class ShellWindow final : public ShellHost {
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
  double scale() const override;
  bool visible() const override;

  // Runs the event loop: events as they come, and every 15 ms one frame (the content view's
  // handler, then each child's). Returns after the window was asked to close and its handler
  // got WillClose.
  void run();
  // Ends the loop as the window's close button does.
  void request_close() override;
  // The window whose frame (its views' frame handlers) is running now; none between frames.
  static ShellWindow* framing();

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

  void make_current() const override;
  // Something shown changed: the window composites at the end of this frame.
  void mark_damaged() override { damaged_ = true; }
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

  // A view and a point relative to it.
  struct Target {
    ShellView* view;
    double x;
    double y;
  };
  Target hit(double x, double y);
  bool alive(const ShellView* view) const;
  KeyModifiers held_modifiers() const;
  void install_input_callbacks();
  void on_key(int key, int scancode, int action, int mods);
  void on_char(unsigned int codepoint);
  // Delivers a key press that was waiting for its text.
  void flush_key();
  void deliver_key(const KeyInput& event);
  void on_cursor(double x, double y);
  void on_button(int button, int action, int mods);
  void on_scroll(double dx, double dy);
  void on_cursor_left();
  void on_drop(int count, const char** paths);

  GLFWwindow* window_ = nullptr;
  std::optional<KeyInput> pending_key_;
  double pointer_x_ = 0.0;  // window points
  double pointer_y_ = 0.0;
  ShellView* hover_view_ = nullptr;
  ShellView* capture_view_ = nullptr;
  ShellView* focus_view_ = nullptr;
  int buttons_down_ = 0;
  std::unique_ptr<ShellView> content_;
  bool damaged_ = true;
};

}  // namespace varne
