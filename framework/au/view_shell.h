#pragma once

#include "framework/ui/gui/parent_window.h"

namespace varne::au {

// The parent an editor opens in for a view of the stand-in layer. A window of the stand-in has no
// display: on first need it gets an offscreen shell host as its backing (the host takes the
// window's picture through it, and it goes with the window), whose frames a 15 ms main-queue
// timer runs. A view outside any window, or a window whose host cannot be made (no OpenGL),
// gives a foreign parent, which an editor cannot open in.
ParentWindow shell_parent_for_view(void* view);

}  // namespace varne::au
