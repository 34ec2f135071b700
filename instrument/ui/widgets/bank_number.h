#pragma once

#include <cstdint>
#include <optional>

#include "framework/ui/painter.h"
#include "instrument/ui/widgets/bank_answer.h"

namespace varne {
class Ui;
}

namespace dobrix::widgets {

// The box in which the user types the MIDI bank (0-127) of a kit folder, above the kit-menu row
// `anchor` (below it where there is no room). `fresh` on the frame it opens (seeds the text with
// `current` and takes the keyboard); `cancel` when the caller saw Escape this frame. Digits only,
// three at most; Enter commits a number up to 127, a click outside the box cancels.
BankAnswer bank_number(const varne::Ui& ui, const varne::Rect& anchor,
                       std::optional<std::uint8_t> current, bool fresh, bool cancel);

// Where the box stands for `anchor` within the editor's `area`.
varne::Rect bank_box_rect(const varne::Rect& anchor, const varne::Rect& area);

}  // namespace dobrix::widgets
