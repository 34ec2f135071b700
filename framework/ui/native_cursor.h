#pragma once

#include <memory>

#include "framework/ui/cursor_icon.h"

namespace varne {

// The system's pointer cursor over the editor. The editor window never applies the toolkit's
// cursor icon; the editor picks the cursor itself at the end of each frame and shows it here.
// Implementations: the window shell's (framework/ui/gui/glfw_cursor.h) and test recorders.
class NativeCursor {
 public:
  virtual ~NativeCursor() = default;
  // Shows `icon` over the window whose frame is running. Main thread only.
  virtual void show(CursorIcon icon) = 0;
};

// Makes `sink` the process-wide native cursor, replacing the one before; none removes it. One
// sink serves every editor of the process, as the pointer is one.
void install_native_cursor(std::shared_ptr<NativeCursor> sink);
// The installed sink; none when there is none.
std::shared_ptr<NativeCursor> native_cursor();
// Shows `icon` through the installed sink; nothing happens without one.
void show_native_cursor(CursorIcon icon);

}  // namespace varne
