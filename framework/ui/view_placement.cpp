/*
 * Visibility, anchoring and coordinate helpers for a view in the shell's tree, each accepting a
 * null view.
 */
#include "framework/ui/view_placement.h"

#include <cmath>

#include "framework/ui/gui/shell_view.h"

namespace varne {

bool should_skip_frame(const ShellView* view) {
  if (view == nullptr || view->window() == nullptr) return true;
  return !view->window()->visible();
}

void reanchor_to_superview_top(ShellView* view) {
  if (view == nullptr || view->parent() == nullptr) return;
  ShellView::Frame frame = view->frame();
  if (std::abs(frame.y) < 2.220446049250313e-16) return;
  frame.y = 0.0;
  view->set_frame(frame);
}

std::pair<float, float> drag_point(const ShellView* view, double x, double y) {
  // Every ancestor's origin counts: for a view at x 10 in a top-level parent at x 5, 40 becomes
  // 25.
  for (const ShellView* v = view; v != nullptr; v = v->parent()) {
    x -= v->frame().x;
    y -= v->frame().y;
  }
  return {static_cast<float>(x), static_cast<float>(y)};
}

}  // namespace varne
