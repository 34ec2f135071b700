#include "instrument/ui/widgets/value_edit.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "framework/ui/response.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/cursor.h"
#include "instrument/ui/widgets/pointer_hold.h"

namespace dobrix::widgets {
namespace {

// Steps per design point of pointer travel.
constexpr float kDragRate = 0.5f;
// The step zone at each end of a field, design points.
constexpr float kStepZone = 18.0f;

// The whole steps in `acc`, toward zero, saturated to 32 bits; none for a non-number.
std::int32_t whole_steps(float acc) {
  if (std::isnan(acc)) return 0;
  float t = std::trunc(acc);
  if (t >= 2147483648.0f) return INT32_MAX;
  if (t <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(t);
}

// How a field's frame went before its clicks are looked at.
struct FieldDrag {
  varne::Response response;
  std::optional<ValueGesture> gesture;  // the drag decided the frame
};

// The cursor, the registration and the drag, shared by both kinds of field.
FieldDrag drag_field(const varne::Ui& ui, View& view, varne::WidgetId id, const varne::Rect& rect,
                     varne::Sense sense) {
  if (!wav_held(ui)) {
    std::optional<varne::Point> hover = ui.hover_pos();
    if ((hover && rect.contains(*hover)) || view.dragging == id) request_cursor(ui, CURSOR_RESIZE);
  }
  FieldDrag out{ui.interact(id, rect, sense), std::nullopt};
  const varne::Response& r = out.response;
  if (r.drag_started) {
    // The starting frame emits no steps: the pointer has only just left the click slop.
    view.dragging = id;
    view.drag_acc = 0.0f;
    out.gesture = ValueGesture::of(ValueGesture::Code::DragStarted);
    return out;
  }
  if (r.dragged && view.dragging == id) {
    // Travel counts in design points, so a step takes the same distance at every scale; the
    // pointer's y grows downwards.
    view.drag_acc += (r.delta.x - r.delta.y) / theme::scale() * kDragRate;
    std::int32_t n = whole_steps(view.drag_acc);
    if (n != 0) {
      view.drag_acc -= static_cast<float>(n);
      out.gesture = ValueGesture::steps(n);
    } else if (r.drag_stopped) {
      view.dragging.reset();
      out.gesture = ValueGesture::of(ValueGesture::Code::DragEnded);
    }
    return out;
  }
  // A drag whose stop went unanswered (its last frame emitted steps, or it began and stopped in
  // one frame) ends now, so that a host edit opened on DragStarted is always closed.
  if (view.dragging == id && (r.drag_stopped || !r.dragged)) {
    view.dragging.reset();
    out.gesture = ValueGesture::of(ValueGesture::Code::DragEnded);
  }
  return out;
}

}  // namespace

ValueGesture value_edit(const varne::Ui& ui, View& view, varne::WidgetId id,
                        const varne::Rect& rect, bool enabled) {
  if (!enabled) return ValueGesture::idle();
  FieldDrag drag = drag_field(ui, view, id, rect, varne::Sense::click_and_drag());
  if (drag.gesture) return *drag.gesture;

  const varne::Response& r = drag.response;
  if (!r.clicked()) return ValueGesture::idle();
  const float z = kStepZone * theme::scale();
  const float w = rect.width();
  // A keyboard activation has no position: it counts as the left end.
  const float lx = r.interact_pos ? r.interact_pos->x - rect.x0 : 0.0f;
  // The first click of a double-click in the middle did nothing; the second starts typing.
  if (r.double_clicked && r.interact_pos && z <= lx && lx <= w - z) {
    return ValueGesture::of(ValueGesture::Code::StartTyping);
  }
  if (ui.modifiers().alt) return ValueGesture::of(ValueGesture::Code::Reset);
  if (lx < z) return ValueGesture::steps(-1);
  if (lx > w - z) return ValueGesture::steps(1);
  return ValueGesture::idle();
}

ValueGesture drag_value(const varne::Ui& ui, View& view, varne::WidgetId id,
                        const varne::Rect& rect) {
  return drag_field(ui, view, id, rect, varne::Sense::drag_only()).gesture.value_or(
      ValueGesture::idle());
}

}  // namespace dobrix::widgets
