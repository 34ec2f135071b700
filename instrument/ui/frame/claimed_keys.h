#pragma once

// The computer keys the editor keeps from its host until the next frame.

#include <vector>

#include "framework/ui/ui_key.h"
#include "instrument/ui/view/view.h"

namespace dobrix {

// From the keyboard settings and the editor state at the end of a frame, in the order 1 to 6,
// comma, period, M, Escape, Enter. A text being typed keeps only Escape and Enter, so digits and
// the comma reach the text; otherwise the trigger keys, on the sound page the preset keys and M,
// and Escape (with Enter for the wire card) while something answers it.
std::vector<varne::UiKey> claimed_editor_keys(const View& view);

}  // namespace dobrix
