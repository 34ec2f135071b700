/*
 * Collects the cursor wishes of a frame in one atomic and hands the winner to the native cursor
 * when the frame ends. Requests must therefore come before `finish_cursor`, which resets the
 * collection for the next frame.
 */
#include "instrument/ui/widgets/cursor.h"

#include "framework/ui/cursor_icon.h"
#include "framework/ui/native_cursor.h"
#include "framework/ui/ui_pass.h"

namespace dobrix::widgets {

std::atomic<std::uint8_t> WANT_CURSOR{0};
std::atomic<std::uint8_t> SHOWN_CURSOR{0};

namespace {

varne::CursorIcon icon_of(std::uint8_t code) {
  switch (code) {
    case CURSOR_TEXT:
      return varne::CursorIcon::Text;
    case CURSOR_RESIZE:
      return varne::CursorIcon::ResizeHorizontal;
    case CURSOR_HAND:
      return varne::CursorIcon::PointingHand;
    case CURSOR_GRAB:
      return varne::CursorIcon::Grab;
    case CURSOR_GRABBING:
      return varne::CursorIcon::Grabbing;
    case CURSOR_REFUSED:
      return varne::CursorIcon::NotAllowed;
    default:
      return varne::CursorIcon::Default;
  }
}

}  // namespace

void request_cursor(const varne::Ui& ui, std::uint8_t code) {
  ui.set_cursor_icon(icon_of(code));
  std::uint8_t old = WANT_CURSOR.load();
  // A failed exchange reloads `old`, so the loop ends once the code is stored or an equal or
  // higher one is there: with 3 pending, a request for 1 changes nothing.
  while (old < code && !WANT_CURSOR.compare_exchange_weak(old, code)) {
  }
}

void finish_cursor() {
  const std::uint8_t want = WANT_CURSOR.exchange(CURSOR_NONE);
  const std::uint8_t previous = SHOWN_CURSOR.exchange(want);
  if (want == CURSOR_NONE && previous == CURSOR_NONE) return;
  varne::show_native_cursor(icon_of(want));
}

}  // namespace dobrix::widgets
