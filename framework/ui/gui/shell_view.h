#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/ui/gui/shell_handler.h"
#include "framework/ui/gui/shell_host.h"

namespace varne {

// A rectangle of a shell window with a handler: the window's content view, or a child view whose
// owner paints into a framebuffer of its own that the window composites. A view made on its own
// belongs to no window (nothing shows it) until it is added to one.
class ShellView {
 public:
  // Position and size in the parent's logical points, from its top-left corner.
  struct Frame {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool operator==(const Frame&) const = default;
  };

  ShellView() = default;
  explicit ShellView(Frame frame) : frame_(frame) {}
  ~ShellView();
  ShellView(const ShellView&) = delete;
  ShellView& operator=(const ShellView&) = delete;

  ShellHost* window() const { return window_; }
  ShellView* parent() const { return parent_; }
  bool in_window() const { return window_ != nullptr; }
  const Frame& frame() const { return frame_; }
  // Device pixels per point: the window's scale, 1.0 outside a window.
  double scale() const;

  // Moves and sizes the view; a new size reaches its handler as Resized.
  void set_frame(const Frame& frame);

  ShellHandler* handler() const { return handler_.get(); }
  void set_handler(std::unique_ptr<ShellHandler> handler) { handler_ = std::move(handler); }
  EventAnswer send(const ShellEvent& event);

  // Children, in the order they were added (drawn in that order).
  ShellView& add_child(std::unique_ptr<ShellView> child);
  // Removes and destroys a child with its handler (with the window's GL context current).
  void remove_child(ShellView* child);
  const std::vector<std::unique_ptr<ShellView>>& children() const { return children_; }
  // One frame: this view's handler, then each child's, skipping a child that a handler closed
  // meanwhile.
  void run_frame();

  // Makes the window's GL context current; false outside a window.
  bool make_current() const;
  // The view's content is now in `framebuffer` (width × height device pixels, bottom row first,
  // as GL stores it) of the window's context; the window composites it.
  void present(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height);
  std::uint32_t presented_framebuffer() const { return framebuffer_; }
  std::uint32_t presented_width() const { return presented_width_; }
  std::uint32_t presented_height() const { return presented_height_; }

 private:
  friend class ShellHost;
  friend class ShellWindow;
  void attach(ShellHost* window);

  Frame frame_;
  ShellHost* window_ = nullptr;
  ShellView* parent_ = nullptr;
  std::unique_ptr<ShellHandler> handler_;
  std::vector<std::unique_ptr<ShellView>> children_;
  std::uint32_t framebuffer_ = 0;
  std::uint32_t presented_width_ = 0;
  std::uint32_t presented_height_ = 0;
};

// Rounds a logical length times a scale to device pixels: half away from zero, 1 to 4294967295.
std::uint32_t to_physical(double logical, double scale);

}  // namespace varne
