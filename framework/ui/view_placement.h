#pragma once

#include <utility>

namespace varne {

class ShellView;

// True when nothing of the view can be seen: no view, a view in no window, or a window that is
// iconified or hidden.
bool should_skip_frame(const ShellView* view);

// Keeps the view's top edge at the top of its parent: a view that has a parent and sits lower
// or higher (by 2.220446049250313e-16 points or more) moves to y = 0.
void reanchor_to_superview_top(ShellView* view);

// A position in the window's points, made relative to the view (its origin subtracted); only
// narrowed when there is no view.
std::pair<float, float> drag_point(const ShellView* view, double x, double y);

}  // namespace varne
