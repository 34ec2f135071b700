/*
 * Gives widgets their pointer feedback, a faint fill or a cursor request, decided anew from the
 * frame's hover position with no state kept here. The fills stop while the pointer is held or
 * files hover, whereas the cursor requests stop only for a held pointer. Both paths end in the
 * same rectangle test.
 */
#include "instrument/ui/widgets/hover.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "framework/ui/ui_pass.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/cursor.h"
#include "instrument/ui/widgets/pointer_hold.h"

namespace dobrix::widgets {
namespace {

constexpr std::uint8_t kHoverAlpha = 0x13;

// Highlights stop while files hover too: the drop target shows then, not the widget.
bool highlights_quiet(const varne::Ui& ui) { return wav_held(ui) || files_hovering(ui); }

void cursor_hover(const varne::Ui& ui, const varne::Rect& rect, std::uint8_t code) {
  if (!wav_held(ui) && hovered(ui, rect)) request_cursor(ui, code);
}

}  // namespace

bool hovered(const varne::Ui& ui, const varne::Rect& rect) {
  const std::optional<varne::Point> pos = ui.hover_pos();
  // Without a hover position nothing is hovered, and testing `pos` first guards the dereference.
  return pos && rect.contains(*pos);
}

bool files_hovering(const varne::Ui& ui) { return !ui.hovered_files().empty(); }

void hover_plate(const varne::Ui& ui, const varne::Rect& rect, varne::Color32 color) {
  if (highlights_quiet(ui) || !hovered(ui, rect)) return;
  ui.painter().rect_filled(rect, theme::fade(color, kHoverAlpha));
}

void hover_span(const varne::Ui& ui, const varne::Rect& rect, varne::Color32 color, float left,
                float width) {
  // The negated comparison also refuses a NaN width, which `width <= 0.0f` would let through.
  if (highlights_quiet(ui) || !(width > 0.0f) || !hovered(ui, rect)) return;
  const float x0 = std::max(left, rect.x0);
  const float x1 = std::min(left + width, rect.x1);
  // A span outside the rectangle crosses over here: left 50 and width 10 in a rectangle from 0 to
  // 40 give x0 = 50 and x1 = 40.
  if (!(x1 > x0)) return;
  ui.painter().rect_filled({x0, rect.y0, x1, rect.y1}, theme::fade(color, kHoverAlpha));
}

void grab_hover(const varne::Ui& ui, const varne::Rect& rect) {
  cursor_hover(ui, rect, CURSOR_GRAB);
}

void hand_hover(const varne::Ui& ui, const varne::Rect& rect) {
  cursor_hover(ui, rect, CURSOR_HAND);
}

void text_hover(const varne::Ui& ui, const varne::Rect& rect) {
  cursor_hover(ui, rect, CURSOR_TEXT);
}

}  // namespace dobrix::widgets
