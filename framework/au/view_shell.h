#pragma once

#include <cstddef>
#include <functional>

#include "framework/ui/gui/parent_window.h"

namespace varne::au {

// The drawing surface of an editor's container view in the stand-in layer, whose windows have no
// display: an offscreen shell host that belongs to the container, so the editor's child view
// travels with the container from window to window and goes when the container goes. While the
// container is in a window, the surface is that window's backing (the host takes the window's
// picture through it) and a 15 ms main-queue timer runs its frames. Main thread only.

// Follows the container into the window it is in now (made on its first window, when an OpenGL
// context can be had), or out of its window.
void follow_view_window(void* view);

// The container is going: `before_release` runs (an editor still open here closes), then the
// surface leaves its window and is freed; inside an editor call, both once the call is over.
void release_view_surface(void* view);

// What runs before the container's surface goes; replaces an earlier one.
void on_view_surface_release(void* view, std::function<void()> before_release);

// The container's surface as an editor's parent; a foreign parent, which an editor cannot open
// in, for a view without one.
ParentWindow shell_parent_for_view(void* view);

}  // namespace varne::au
