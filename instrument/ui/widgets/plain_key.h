#pragma once

#include "framework/ui/ui_key.h"

namespace varne {
class Ui;
}

namespace dobrix::widgets {

// `key` was pressed this frame with none of Ctrl (the command key here) and Alt held; Shift does
// not matter. The key is read, not consumed.
bool plain_key(const varne::Ui& ui, varne::UiKey key);

}  // namespace dobrix::widgets
