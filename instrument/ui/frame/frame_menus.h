#pragma once

#include <cstddef>

#include "framework/ui/color32.h"
#include "instrument/core/patch.h"
#include "instrument/ui/step/frame_step.h"
#include "instrument/ui/view/menu_kind.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/menu_sizes.h"

namespace dobrix {

// The menus of the editor frame: at most one open, drawn over the pages.

// Prepares the rows that the preset menu, then the kit menu, scroll into view.
void reveal_menus(FrameStep& step);
// Sets `View::menu_rect` to the rectangle the open menu will take, or none.
void place_menu(FrameStep& step);
// Draws the open menu and applies its pick.
void draw_menu(FrameStep& step);

// The font size a menu of `kind` is drawn at.
widgets::MenuFontSize menu_font(const MenuKind& kind);
// The rows a tree menu of `top` top-level rows shows at once.
widgets::MenuRows tree_rows(std::size_t top);
// The colour of the checked row: a macro menu's owner, else the sound the page shows.
varne::Color32 menu_accent(const MenuKind& kind, const Patch& kit, const View& view);

}  // namespace dobrix
