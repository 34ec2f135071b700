#include "instrument/ui/frame_dialogs.h"

#include <string>
#include <utility>

#include "framework/ui/ui_key.h"
#include "instrument/ui/macros/learn.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/cursor.h"
#include "instrument/ui/widgets/plain_key.h"
#include "instrument/ui/widgets/pointer_hold.h"
#include "instrument/ui/widgets/popovers.h"
#include "instrument/ui/wire_amount_card.h"

namespace dobrix {

// FRAME-DIALOGS SEAM: empty until the frame dialogs exist.
void apply_file_outcome(FrameStep&) {}
void sync_sample_gaps(FrameStep&) {}

namespace {

// Escape goes to the confirmation when it was pressed while nothing was typed into at the page
// step and no popup that answers it first (the wire card, the store prompt, the scale warning,
// the refusal notice, the about box) is open.
bool escape_reaches_confirm(const FrameStep& step) {
  const View& view = step.view;
  if (!widgets::plain_key(step.ui, varne::UiKey::Escape) || step.typing_at_page) return false;
  const bool card = view.wire_card.open() && view.page == 0;
  return !card && !view.store_prompt && !view.scale_warning && !view.refusal && !view.about_open;
}

// The question of a controller that another control already uses.
void cc_conflict(FrameStep& step, const ConfirmKind::CcConflict& conflict,
                 const varne::Rect& anchor) {
  const bool fresh = std::exchange(step.view.confirm_fresh, false);
  const std::string message = "CC " + std::to_string(conflict.cc) + " is already mapped.";
  const std::uint8_t answer =
      widgets::confirm_learn(step.ui, anchor, message, "[reassign]", "[keep both]", "[cancel]",
                             theme::TEXT, fresh, escape_reaches_confirm(step));
  if (answer == widgets::LEARN_NO_ANSWER) return;
  macros::answer_conflict(step.view, step.kit, step.viz, static_cast<macros::ConflictAnswer>(answer),
                          step.changed);
}

}  // namespace

// FRAME-DIALOGS SEAM: the cursor, the pointer hold and the controller conflict question so far;
// the frame dialogs work adds Escape's other targets and the other dialogs.
void modal_stage(FrameStep& step) {
  if (step.view.confirm) {
    const OpenConfirm open = *step.view.confirm;
    if (const auto* conflict = open.kind.as<ConfirmKind::CcConflict>()) {
      cc_conflict(step, *conflict, open.anchor);
    }
  }
  wires::modal_step(step);
  widgets::finish_cursor();
  if (step.view.sample_loading) widgets::hold_pointer(step.ui);
}

}  // namespace dobrix
