#pragma once

#include "framework/ui/gui/shell_event.h"

namespace varne {

class ShellView;

// What a view's owner supplies to the shell. Everything is called on the main thread: events as
// they arrive, frames from the window's 15 ms timer (the window's handler first, then each
// child's).
class ShellHandler {
 public:
  virtual ~ShellHandler() = default;
  virtual EventAnswer on_event(ShellView& view, const ShellEvent& event) = 0;
  virtual void on_frame(ShellView& view) = 0;
};

}  // namespace varne
