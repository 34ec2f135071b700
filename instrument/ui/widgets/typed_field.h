#pragma once

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/widgets/typed_outcome.h"

namespace varne {
class Ui;
}

namespace dobrix {
struct View;
}

namespace dobrix::widgets {

// The in-place entry of the value field `View::typing` names, over `View::typed_text`; called
// before `value_edit` for the same field. Anything but NotTyping means the entry stands in for
// the field this frame. Escape cancels (also with Enter in the same frame); Enter or losing the
// keyboard commits. Either ends the typing. The keys are read, not consumed.
TypedOutcome typed_field(const varne::Ui& ui, View& view, varne::WidgetId id,
                         const varne::Rect& rect, varne::Color32 color);

}  // namespace dobrix::widgets
