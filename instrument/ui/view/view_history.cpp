#include "instrument/ui/view/view.h"

#include <utility>

namespace dobrix {

// Copies of the kit share its samples (reference counts), so a baseline every frame costs the
// kit's plain fields only.

void View::begin_frame_history(const Patch& kit, bool automates) {
  // With a host that automates, the baseline follows every value the host sent, so only the
  // editor's own edits become steps. A change under way keeps the baseline it began with.
  if (history_dirty) return;
  if (automates || !baseline) baseline = kit;
}

void View::commit_history(const Patch& kit, bool changed) {
  if (history_rebase) {
    history_rebase = false;
    history_dirty = false;
    baseline = kit;
    return;
  }
  // A gesture records one step when it ends, from the kit before it to the kit after it.
  if (wire_card.open() || typing || dragging) {
    history_dirty = true;
    return;
  }
  if (!changed && !history_dirty) return;
  if (baseline && !(*baseline == kit)) {
    undo = std::move(*baseline);
    redo.reset();
  }
  history_dirty = false;
  baseline = kit;
}

bool View::apply_history(Patch& kit, bool redo_step) {
  std::optional<Patch>& from = redo_step ? redo : undo;
  std::optional<Patch>& to = redo_step ? undo : redo;
  if (!from) return false;
  Patch taken = std::move(*from);
  from.reset();
  to = std::exchange(kit, std::move(taken));
  baseline = kit;
  history_dirty = false;
  history_rebase = true;
  return true;
}

void View::forget_history() {
  undo.reset();
  redo.reset();
  baseline.reset();
  history_dirty = false;
  history_rebase = false;
  wire_card.state = WireCard::State::Closed;
  wire_card.fresh = false;
  dragging.reset();
  typing.reset();
  reset_sample_gaps();
  ++revision;
}

}  // namespace dobrix
