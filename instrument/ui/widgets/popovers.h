#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"

namespace varne {
class Ui;
}

// The short questions and notices drawn over the editor. Each is drawn in every frame while the
// caller keeps it open and answers for this frame; the caller closes it on any answer. `fresh`:
// opened in this frame, so this frame's click does not answer it. `escape`: Escape was pressed
// and this is the popover that answers it (its cancelling answer).
namespace dobrix::widgets {

inline constexpr std::uint8_t CONFIRM_NO_ANSWER = 2;
inline constexpr std::uint8_t LEARN_NO_ANSWER = 255;

// Two buttons under one message line, above the anchor (below when there is no room): 0 the first
// button, 1 the second (also Escape and a click outside), 2 no answer yet.
std::uint8_t confirm(const varne::Ui& ui, const varne::Rect& anchor, std::string_view message,
                     std::string_view first, std::string_view second, varne::Color32 first_color,
                     bool fresh, bool escape);

// The same with three buttons, for a controller that is already mapped: 0, 1 or 2 for the
// buttons (2 also Escape and a click outside), 255 no answer yet.
std::uint8_t confirm_learn(const varne::Ui& ui, const varne::Rect& anchor,
                           std::string_view message, std::string_view first,
                           std::string_view second, std::string_view third,
                           varne::Color32 first_color, bool fresh, bool escape);

// Lines of text over one button: true once dismissed (the button, Escape or a click outside).
bool notice(const varne::Ui& ui, const varne::Rect& anchor, std::span<const std::string_view> lines,
            std::string_view button, bool fresh, bool escape);

// The notice that a chosen UI scale would not fit the screen, centred on the editor.
bool scale_warning(const varne::Ui& ui, bool fresh, bool escape);

// A note without buttons above the anchor (below when there is no room); it only informs, but
// keeps clicks from the widgets beneath it.
void busy_note(const varne::Ui& ui, const varne::Rect& anchor, std::string_view text);

}  // namespace dobrix::widgets
