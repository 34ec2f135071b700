#pragma once

#include <array>
#include <optional>

#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"

namespace varne {

// What an interactive rectangle reacts to. Every registration takes part in hit testing; a
// press on one that senses neither clicks nor drags goes nowhere. Focusable registrations take
// Tab focus and Enter or Space activation.
struct Sense {
  bool click = false;
  bool drag = false;
  bool focusable = false;

  static constexpr Sense hover() { return {}; }
  static constexpr Sense click_only() { return {true, false, true}; }
  static constexpr Sense drag_only() { return {false, true, false}; }
  static constexpr Sense click_and_drag() { return {true, true, true}; }
  bool operator==(const Sense&) const = default;
};

// How an interactive rectangle was used in this frame.
struct Response {
  Rect rect;
  bool hovered = false;
  // Clicked with each button (0 primary, 1 secondary, 2 middle, 3 and 4 extra); a keyboard
  // activation is a primary click with no interaction position.
  std::array<bool, 5> clicked_by{};
  // The second of two primary clicks within 0.3 s and 6 points; comes with that click.
  bool double_clicked = false;
  bool drag_started = false;
  // While a drag lasts, its stopping frame included.
  bool dragged = false;
  bool drag_stopped = false;
  bool has_focus = false;
  // Where the pointer was when it pressed, held, dragged or clicked this widget.
  std::optional<Point> interact_pos;
  // The pointer's movement in this frame.
  Point delta;

  bool clicked() const { return clicked_by[0]; }
  bool secondary_clicked() const { return clicked_by[1]; }
};

}  // namespace varne
