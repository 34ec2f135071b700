#pragma once

#include <optional>

#include "framework/ui/gui/parent_window.h"

namespace varne {

// The scale an editor starts with before it has a window: the screenshot override when set,
// else the main screen's (1.0 without a screen, and never below 1).
double backing_scale();

// The scale of the window an editor is about to open in: 1.0 for a parent of another kind or a
// null view; the window's own scale when the view is in one; else the main screen's, or 2.0
// without a screen. Never below 1.
double query_backing_scale(const ParentWindow& parent);

// The process-wide screenshot scale, present only while a screenshot export has set it.
std::optional<double> override_scale();
// Sets the screenshot scale; 0 (or any value that is not finite and positive) clears it.
void set_override_scale(double value);

// The primary monitor's content scale; none when there is no display or monitor.
std::optional<double> main_screen_scale();

}  // namespace varne
