#include "framework/au/gui_hold.h"

#include <string_view>
#include <utility>

#include "framework/au/au_guard.h"

namespace varne::au {
namespace {

void close_guarded(AuGui& gui, std::string_view type_name) {
  run_extern_callback("au", "gui_close", type_name, [&gui] { au_close_editor(gui); });
}

// The editor side is held by the owed work, so that it outlives an instance destroyed meanwhile.
void close_after_outermost_call(AuInstance& instance) {
  EditorCall::after_outermost([gui = instance.gui, type_name = instance.type_name()] {
    if (gui->deferred_close.exchange(0) != 0) close_guarded(*gui, type_name);
  });
}

}  // namespace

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
  // A release ends every editor slot, also when the slot's own body faulted.
  if (instance->gui->deferred_close.load() != 0) close_after_outermost_call(*instance);
  instance->gui->hold.store(0);
}

void au_close_editor(AuGui& gui) {
  gui.idle_clock.stop();
  gui.open_in = nullptr;
  if (gui.editor) gui.editor->close();
}

void au_close_editor_when_free(AuInstance& instance) {
  AuGui& gui = *instance.gui;
  if (!EditorCall::inside()) {
    close_guarded(gui, instance.type_name());
    gui.deferred_close.store(0);
    return;
  }
  if (gui.deferred_close.exchange(1) == 0) close_after_outermost_call(instance);
}

}  // namespace varne::au
