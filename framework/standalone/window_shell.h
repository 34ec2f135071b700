#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace varne {
class ShellView;
class ShellWindow;
}  // namespace varne

namespace dobrix::varne_standalone::windowed {

using Size = std::pair<std::uint32_t, std::uint32_t>;

// Height in points of the menu strip across the top of the window. The editor lies below it, so
// every content size the window run reads or asks for leaves it out.
inline constexpr std::uint32_t kStripHeight = 20;

// The top-level window as the window run drives it: the shell's window, or a test's fake. Sizes
// are the whole content area in points, strip included.
class WindowShell {
 public:
  virtual ~WindowShell() = default;
  virtual void set_resizable(bool resizable) = 0;
  virtual void set_content_limits(Size min, Size max) = 0;
  virtual void pin_content_size(Size size) = 0;
  virtual void resize_content(Size size) = 0;
  // None when a side is not positive.
  virtual std::optional<Size> content_logical_size() const = 0;
};

// The shell's GLFW window.
class ShellWindowControl final : public WindowShell {
 public:
  explicit ShellWindowControl(varne::ShellWindow& window) : window_(window) {}
  void set_resizable(bool resizable) override;
  void set_content_limits(Size min, Size max) override;
  void pin_content_size(Size size) override;
  void resize_content(Size size) override;
  std::optional<Size> content_logical_size() const override;

 private:
  varne::ShellWindow& window_;
};

// The window operations of the window run, each doing nothing without a window or view. Sizes
// are the editor's: below the strip.
void make_resizable(WindowShell* window);
// The maximise button cannot be disabled on X11; the maximum content size keeps a maximised
// window at the editor's largest size, and the window never enters full screen.
void disable_zoom(WindowShell* window);
// Each minimum raised to at least 1. No aspect ratio is installed: the window's would cover the
// strip as well as the editor.
void install_content_limits(WindowShell* window, Size min, Size max);
void pin_content_size(WindowShell* window, Size size);
// Whether the view is part of a window.
bool view_in_window(const varne::ShellView* view);
// The editor area's size; none when a side is not positive.
std::optional<Size> content_logical_size(const WindowShell* window);
// Gives the view's first child the child size, centred in the content size (never left of or
// above the view's corner); the frame is set only when it differs.
void layout_child_centered(varne::ShellView* view, Size child, Size content);
// Keeps the children of the editor area centred as it is resized.
void install_subview_centering(varne::ShellView* view);
// Asks the shell for an editor area of that size.
void resize_outer_window(WindowShell* window, std::uint32_t width, std::uint32_t height);

}  // namespace dobrix::varne_standalone::windowed
