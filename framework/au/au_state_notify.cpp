#include "framework/au/au_guard.h"
#include "framework/au/au_state.h"
#include "framework/au/gui_hold.h"
#include "framework/au/main_jobs.h"

namespace varne::au {
namespace {

constexpr std::uint64_t kBusyRetryNs = 10'000'000;

void tell_editor(AuInstance& instance) {
  if (instance.gui->editor) {
    run_extern_callback("au", "state_changed", instance.type_name(),
                        [&] { instance.gui->editor->state_changed(); });
  }
}

// Main queue, under the instance's alive mutex: delivers every notice posted since the last one,
// or looks again in 10 ms while the editor is held.
void notify_job(void* ctx) {
  auto& instance = *static_cast<AuInstance*>(ctx);
  GuiHold hold = GuiHold::try_take(instance);
  if (!hold) {
    on_main_queue(instance.alive, ctx, kBusyRetryNs, &notify_job);
    return;
  }
  instance.notify_pending.store(false);
  tell_editor(instance);
}

}  // namespace

void notify_state_changed(AuInstance& instance) {
  if (is_main_thread()) {
    if (GuiHold hold = GuiHold::try_take(instance)) {
      tell_editor(instance);
      return;
    }
  }
  // One posted job carries every notice until it runs.
  if (!instance.notify_pending.exchange(true)) on_main_queue(instance.alive, &instance, 0, &notify_job);
}

}  // namespace varne::au
