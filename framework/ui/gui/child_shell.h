#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/ui/gui/parent_window.h"
#include "framework/ui/gui/shell_handler.h"
#include "framework/ui/gui/shell_view.h"

namespace varne {

struct ChildViewOptions {
  std::string title;
  std::uint32_t width = 1;  // logical points
  std::uint32_t height = 1;
};

// Makes the handler of a new child view; runs inside the open call, before the view is added to
// its parent.
using HandlerBuilder = std::function<std::unique_ptr<ShellHandler>(ShellView& view)>;

// How an editor opens and closes its child view. The shell's own implementation is
// `default_child_shell`; tests put a fake in its place.
class ChildShell {
 public:
  virtual ~ChildShell() = default;
  // Opens a child view of `parent`'s shell view (a parent of another kind is a programming
  // error) and returns it; the parent owns it.
  virtual ShellView* open_child(const ParentWindow& parent, const ChildViewOptions& options,
                                const HandlerBuilder& build) = 0;
  // Closes a view opened here: it and its handler are destroyed.
  virtual void close_child(ShellView* view) = 0;
};

// The shell's child views: created at the given size in the parent's top-left corner; the
// window's frame timer reaches them once they are added.
ChildShell& default_child_shell();

}  // namespace varne
