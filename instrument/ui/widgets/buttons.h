#pragma once

#include <cstdint>
#include <string_view>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"

namespace varne {
class Ui;
}

namespace dobrix::widgets {

// A clickable rectangle: the pointing hand under the pointer (not while the pointer is held),
// and true when it was clicked this frame (primary button, or Enter or Space with focus). A held
// pointer only stops the cursor: the button still answers.
bool click(const varne::Ui& ui, varne::WidgetId id, const varne::Rect& rect);

// An on/off text button: the label at 20 points centred in the rectangle, in `color` when on and
// faded to opacity 0x99 when off, with a hover span under the label. True when clicked.
bool toggle(const varne::Ui& ui, varne::WidgetId id, const varne::Rect& rect,
            std::string_view label, bool on, varne::Color32 color);

// The closed face of a selector: the label, an optional icon (set `ICONS_NONE` for none) and
// "▼" at 20 points, centred in the rectangle (with a hover span) or against its right edge (with
// a hover plate), never starting left of it. The hover mark only when `hover`. Registers nothing
// (the screens call `click` on the same rectangle); answers the arrow's box.
varne::Rect face(const varne::Ui& ui, const varne::Rect& rect, std::string_view label,
                 std::uint8_t icon_set, std::uint8_t icon_index, bool right_aligned, bool hover,
                 varne::Color32 color);

}  // namespace dobrix::widgets
