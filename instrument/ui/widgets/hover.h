#pragma once

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"

namespace varne {
class Ui;
}

namespace dobrix::widgets {

// Whether the pointer's hover position lies inside `rect` (edges included).
bool hovered(const varne::Ui& ui, const varne::Rect& rect);

// Files are being dragged over the editor in this frame.
bool files_hovering(const varne::Ui& ui);

// Under the pointer: the whole rectangle in `color` at opacity 0x13. Nothing while the pointer is
// held or files hover.
void hover_plate(const varne::Ui& ui, const varne::Rect& rect, varne::Color32 color);
// Under the pointer: the span [left, left + width] of the rectangle (cut to it, full height) in
// `color` at opacity 0x13. Nothing while the pointer is held or files hover, or for an empty span.
void hover_span(const varne::Ui& ui, const varne::Rect& rect, varne::Color32 color, float left,
                float width);

// Under the pointer, unless it is held: ask for the open hand, the pointing hand or the I-beam.
void grab_hover(const varne::Ui& ui, const varne::Rect& rect);
void hand_hover(const varne::Ui& ui, const varne::Rect& rect);
void text_hover(const varne::Ui& ui, const varne::Rect& rect);

}  // namespace dobrix::widgets
