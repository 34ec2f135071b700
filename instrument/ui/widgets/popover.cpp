#include "instrument/ui/widgets/popover.h"

#include "framework/ui/response.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::widgets {

void paint_popover(const varne::Ui& ui, const varne::Rect& rect, varne::WidgetId id) {
  varne::Painter painter = ui.painter();
  painter.rect_filled(rect, theme::PANEL);
  // The toolkit strokes a 1-point outline half a point in from the corners: inside the edge.
  painter.rect_stroke(rect, POPOVER_BORDER, 1.0f);
  // Not focusable: a panel is no Tab stop.
  ui.interact(id, rect, varne::Sense{true, false, false});
}

}  // namespace dobrix::widgets
