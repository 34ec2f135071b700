#include "instrument/ui/frame_menus.h"

namespace dobrix {

// FRAME-MENUS SEAM: empty until the frame menus exist.
void reveal_menus(FrameStep&) {}
void place_menu(FrameStep& step) { step.view.menu_rect.reset(); }
void draw_menu(FrameStep&) {}

}  // namespace dobrix
