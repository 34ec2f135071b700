#include "framework/au/gui_hold.h"

#include "framework/au/au_guard.h"

namespace varne::au {

GuiHold GuiHold::try_take(AuInstance& instance) {
  std::uint8_t free = 0;
  if (!instance.gui->hold.compare_exchange_strong(free, 1)) return GuiHold(nullptr);
  return GuiHold(&instance);
}

GuiHold GuiHold::force(AuInstance& instance) {
  instance.gui->hold.store(1);
  return GuiHold(&instance);
}

void GuiHold::release() {
  AuInstance* instance = std::exchange(instance_, nullptr);
  if (instance == nullptr) return;
  if (instance->deferred_close.exchange(0) != 0) {
    // A release ends every editor slot, also when the slot's own body faulted.
    run_extern_callback("au", "gui_close", instance->type_name(),
                        [instance] { au_close_editor(*instance); });
  }
  instance->gui->hold.store(0);
}

void au_close_editor(AuInstance& instance) {
  AuGui& gui = *instance.gui;
  gui.idle_clock.stop();
  gui.open_in = nullptr;
  if (gui.editor) gui.editor->close();
}

}  // namespace varne::au
