#include "framework/ui/gui/child_shell.h"

namespace varne {
namespace {

class WindowChildShell final : public ChildShell {
 public:
  ShellView* open_child(const ParentWindow& parent, const ChildViewOptions& options,
                        const HandlerBuilder& build) override {
    ShellView& host = parent.require_shell_view();
    auto view = std::make_unique<ShellView>(ShellView::Frame{
        0.0, 0.0, static_cast<double>(options.width), static_cast<double>(options.height)});
    // The handler is built for a view that already knows its window (for its GL context).
    ShellView& added = host.add_child(std::move(view));
    added.set_handler(build(added));
    return &added;
  }

  void close_child(ShellView* view) override {
    if (view != nullptr && view->parent() != nullptr) view->parent()->remove_child(view);
  }
};

}  // namespace

ChildShell& default_child_shell() {
  static WindowChildShell shell;
  return shell;
}

}  // namespace varne
