#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "framework/ui/cursor_icon.h"
#include "framework/ui/native_cursor.h"

struct GLFWcursor;

namespace varne {

// The native cursor of the window shell: shows a cursor over the `ShellWindow` whose frame is
// running (the one that holds the editor drawing this frame); outside a frame it does nothing.
// GLFW's standard arrow, I-beam, horizontal-resize and hand cursors, and small images of our own
// for the open hand, the closed hand and "not allowed", which GLFW 3.3 lacks (a vertical resize,
// which no widget asks for, is GLFW's too). Cursors are made on first use and kept for the
// process. Main thread only.
class GlfwCursor final : public NativeCursor {
 public:
  void show(CursorIcon icon) override;
  // The cursor of `icon`, made now if it is not yet; null when GLFW cannot make it.
  GLFWcursor* cursor(CursorIcon icon);

 private:
  static constexpr std::size_t kKinds = static_cast<std::size_t>(CursorIcon::NotAllowed) + 1;
  std::array<GLFWcursor*, kKinds> cursors_{};
};

// The process's one GLFW cursor, for installing with `install_native_cursor`.
std::shared_ptr<GlfwCursor> glfw_cursor();

}  // namespace varne
