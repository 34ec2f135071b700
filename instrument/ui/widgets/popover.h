#pragma once

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"

namespace varne {
class Ui;
}

namespace dobrix::widgets {

// The popups' border: #eeeeee at opacity 0x5a, and the highlight of the row under the pointer:
// #eeeeee at opacity 0x30 (both premultiplied).
inline constexpr varne::Color32 POPOVER_BORDER =
    varne::Color32::premultiplied(0x54, 0x54, 0x54, 0x5a);
inline constexpr varne::Color32 MENU_HOVER = varne::Color32::premultiplied(0x2d, 0x2d, 0x2d, 0x30);

// The dark panel that menus, the bank-number box and the popovers share: #222222 with square
// corners and a 1-point border (unscaled) inside its edge. Registers the rectangle under `id`,
// sensing clicks, so that clicks on the panel do not reach the widgets beneath it.
void paint_popover(const varne::Ui& ui, const varne::Rect& rect, varne::WidgetId id);

}  // namespace dobrix::widgets
