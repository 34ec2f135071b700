#pragma once

#include "instrument/ui/frame_step.h"

namespace dobrix {

// FRAME-MENUS SEAM: the menus of the editor frame. The frame menus work replaces these bodies;
// the frame already calls them in order.

// Prepares the rows that the preset menu, then the kit menu, scroll into view.
void reveal_menus(FrameStep& step);
// Sets `View::menu_rect` to the rectangle the open menu will take, or none.
void place_menu(FrameStep& step);
// Draws the open menu and applies its pick.
void draw_menu(FrameStep& step);

}  // namespace dobrix
