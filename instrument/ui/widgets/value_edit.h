#pragma once

#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/widgets/value_gesture.h"

namespace varne {
class Ui;
}

namespace dobrix {
struct View;
}

namespace dobrix::widgets {

// The gestures of a numeric field, called every frame after its text is drawn, with the same id
// each frame: drag (right or up raises, one step per 2 design points), click within 18 points of
// an end to step by one, Alt-click to reset, double-click the middle to type. A disabled field
// registers nothing, so clicks reach what lies beneath. Keeps the drag in `View::dragging` and
// `View::drag_acc`.
ValueGesture value_edit(const varne::Ui& ui, View& view, varne::WidgetId id,
                        const varne::Rect& rect, bool enabled);

// The drag alone (no clicks): Idle, DragStarted, Steps or DragEnded.
ValueGesture drag_value(const varne::Ui& ui, View& view, varne::WidgetId id,
                        const varne::Rect& rect);

}  // namespace dobrix::widgets
