#pragma once

#include <memory>
#include <string>

namespace varne {

// An OpenGL 3.3 core context without any window or X server (EGL on Mesa's surfaceless
// platform), for screenshots and tests. Current on the thread that made it until released.
class OffscreenGl {
 public:
  // A new context, made current; none with the reason in `error`.
  static std::unique_ptr<OffscreenGl> create(std::string* error);
  ~OffscreenGl();
  OffscreenGl(const OffscreenGl&) = delete;
  OffscreenGl& operator=(const OffscreenGl&) = delete;

  bool make_current() const;
  // Leaves the calling thread without a current context.
  void release() const;

 private:
  OffscreenGl() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace varne
