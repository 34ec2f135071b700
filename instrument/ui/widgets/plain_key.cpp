/*
 * Reads the modifiers once and rejects the key on either command flag, Ctrl or Alt, ignoring
 * Shift.
 */
#include "instrument/ui/widgets/plain_key.h"

#include "framework/ui/pass_input.h"
#include "framework/ui/ui_pass.h"

namespace dobrix::widgets {

bool plain_key(const varne::Ui& ui, varne::UiKey key) {
  const varne::Modifiers m = ui.modifiers();
  return ui.key_pressed(key) && !m.ctrl && !m.alt && !m.command && !m.mac_cmd;
}

}  // namespace dobrix::widgets
