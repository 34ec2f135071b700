#pragma once

namespace varne {

class ShellView;

// What a view needs of the window it belongs to: the shell's GLFW window, or a test's fake.
class ShellHost {
 public:
  virtual ~ShellHost() = default;

  // Device pixels per point.
  virtual double scale() const = 0;
  // False while the window is iconified or hidden, so nothing of it can be seen.
  virtual bool visible() const = 0;
  // Makes the window's GL context current on the calling thread.
  virtual void make_current() const = 0;
  // Something shown changed: the window composites at the end of this frame.
  virtual void mark_damaged() = 0;
  // Ends the window's run loop as its close button does.
  virtual void request_close() = 0;

 protected:
  // Makes `view` (and its children) belong to `host`.
  static void attach(ShellView& view, ShellHost* host);
};

}  // namespace varne
