/*
 * Turns a parent handle into a view reference, throwing for a null handle too.
 */
#include "framework/ui/gui/parent_window.h"

#include "framework/utils/panic.h"

namespace varne {

ShellView& ParentWindow::require_shell_view() const {
  if (kind != Kind::Shell || handle == nullptr) throw Panic("Not a macOS window");
  return *static_cast<ShellView*>(handle);
}

}  // namespace varne
