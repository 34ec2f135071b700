#pragma once

#include <string_view>

#include "framework/ui/ui_pass.h"

namespace dobrix::widgets {

// `text_width` of the text at design size `size`, kept for the rest of the frame: the menus
// measure every row of a level in each frame, and the frame asks for a menu's room before it
// draws the menu.
float frame_text_width(const varne::Ui& ui, std::string_view text, float size);

}  // namespace dobrix::widgets
