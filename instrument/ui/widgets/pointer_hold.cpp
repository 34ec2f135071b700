/*
 * Keeps the hold as one bool in the context's temporary memory, so widgets that share the context
 * read it without having it passed to them. Clearing removes the entry, so a missing flag and a
 * false one read alike.
 */
#include "instrument/ui/widgets/pointer_hold.h"

#include <cstdint>

#include "framework/ui/cursor_icon.h"
#include "framework/ui/response.h"
#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"

namespace dobrix::widgets {
namespace {

std::uint64_t held_key() { return varne::WidgetId::of("dobrix-wav-held").value(); }

}  // namespace

void set_wav_hold(const varne::Ui& ui, bool on) {
  if (on) {
    ui.context().insert_temp(held_key(), true);
  } else {
    ui.context().remove_temp<bool>(held_key());
  }
}

bool wav_held(const varne::Ui& ui) {
  const bool* held = ui.context().get_temp<bool>(held_key());
  return held != nullptr && *held;
}

void hold_pointer(const varne::Ui& ui) {
  const varne::Ui cover = ui.child(ui.rect());
  // Not focusable: the catcher takes no part in Tab order.
  const varne::Response r = cover.interact(varne::WidgetId::of("dobrix-wav-hold"), cover.rect(),
                                           varne::Sense{true, true, false});
  // A drag counts too, so the arrow stays while the catcher is dragged but not hovered.
  if (r.hovered || r.dragged) cover.set_cursor_icon(varne::CursorIcon::Default);
}

}  // namespace dobrix::widgets
