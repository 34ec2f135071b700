#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"

namespace varne {
class Ui;
}

namespace dobrix::widgets {

// A text in a colour of its own: the dragged file's length, or the ending of the card's last line
// to highlight.
struct ColoredText {
  std::string text;
  varne::Color32 color;
};

// The card that follows a file dragged over the editor: the file's name (cut with "…" to fit,
// followed by its length when given) over `lines`; the last line's ending drawn in the
// highlight's colour when it ends with that text. Below the pointer, above it near the bottom,
// always within the editor's sides. Answers nothing.
void drag_card(const varne::Ui& ui, std::string_view name, const std::optional<ColoredText>& length,
               std::span<const std::string> lines, const std::optional<ColoredText>& highlight,
               varne::Point pointer);

// The name as the card shows it within `max_width`: itself when it fits, else its longest start
// (whole characters) followed by "…" that fits, else "…".
std::string fit_end(const varne::Ui& ui, std::string_view name, float max_width);

}  // namespace dobrix::widgets
