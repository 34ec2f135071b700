#include "framework/standalone/editor_area.h"

#include <algorithm>
#include <vector>

#include "framework/ui/gui/shell_view.h"

namespace dobrix::varne_standalone::windowed {

varne::EventAnswer EditorArea::on_event(varne::ShellView& view, const varne::ShellEvent& event) {
  if (std::holds_alternative<varne::KeyInput>(event)) {
    // Keys reach the area when nothing inside it has the focus: the editor sees them first.
    if (view.children().empty()) return varne::EventAnswer::Ignored;
    return view.children().back()->send(event);
  }
  if (std::holds_alternative<varne::Resized>(event) && center_children) {
    const varne::ShellView::Frame& area = view.frame();
    for (const auto& child : view.children()) {
      varne::ShellView::Frame frame = child->frame();
      frame.x = std::max((area.width - frame.width) / 2.0, 0.0);
      frame.y = std::max((area.height - frame.height) / 2.0, 0.0);
      if (frame != child->frame()) child->set_frame(frame);
    }
  }
  return varne::EventAnswer::Ignored;
}

void EditorArea::on_frame(varne::ShellView& view) {
  // A child may close another while it runs: walk a snapshot, skipping the closed.
  std::vector<varne::ShellView*> children;
  for (const auto& child : view.children()) children.push_back(child.get());
  for (varne::ShellView* child : children) {
    bool open = std::any_of(view.children().begin(), view.children().end(),
                            [&](const auto& c) { return c.get() == child; });
    if (open && child->handler() != nullptr) child->handler()->on_frame(*child);
  }
}

}  // namespace dobrix::varne_standalone::windowed
