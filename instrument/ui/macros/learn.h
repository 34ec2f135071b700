#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/view/learn_target.h"

namespace varne {
class Ui;
}

namespace dobrix {
struct Viz;
struct Patch;
struct View;
}  // namespace dobrix

namespace dobrix::macros {

// One learn mark, only while learn mode is on: corner brackets with arms `corner` points long
// around `mark`, red and blinking while its target is the selected one (whose anchor it renews),
// else #eeeeee under the pointer and dim otherwise. A click on `rect` (unless a conflict question
// is open) selects the target, committing a macro rename, dropping the controllers received so
// far and closing any menu, or deselects it when it was the selected one.
void learn_mark(const varne::Ui& ui, View& view, Patch& patch, Viz& viz, varne::WidgetId id,
                const varne::Rect& rect, float corner, const varne::Rect& mark,
                const LearnTarget& target, bool& changed);

// The once-a-frame learn step. Learn mode on: with a target selected and no conflict question
// open, takes one controller number; it goes to the target unless another control holds it, in
// which case the conflict question opens. Learn mode off: while a macro's controller menu is open,
// one controller number goes to that macro without a check and the menu closes.
void learn(View& view, Patch& patch, Viz& viz, bool& changed);

// The learn marks over the sound page's macro rows: the 16 kit macros and the 8 macros of sound
// `sound`, for an editor area whose top-left corner is `origin`.
void voice_marks(const varne::Ui& ui, View& view, Patch& patch, Viz& viz, std::size_t sound,
                 bool& changed, varne::Point origin);

// The answers of the conflict question, in the order `widgets::confirm_learn` numbers its buttons.
enum class ConflictAnswer : std::uint8_t { Reassign = 0, KeepBoth = 1, Cancel = 2 };

// Applies an answer to the open conflict question and closes it: "[reassign]" moves the
// controller to the target, "[keep both]" gives it to the target as well, "[cancel]" drops the
// controllers received meanwhile and leaves the kit alone. The target is deselected either way;
// learn mode stays on. Nothing without an open conflict question.
void answer_conflict(View& view, Patch& patch, Viz& viz, ConflictAnswer answer, bool& changed);

}  // namespace dobrix::macros
