#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace dobrix::sound {

// The status bar's page buttons.
enum class BarButton {
  MidiLearn,
  ShowWires,
  History,
  LoadSound,
  SaveSound,
  LoadKit,
  SaveKit,
  Prev,
  Presets,
  Next,
};

// The buttons of page 0 (sound), 1 ("Mix & perform") or 2 (settings), left to right.
std::span<const BarButton> page_buttons(std::size_t page);

// The caption; the history button reads "[redo]" when only a redo is kept.
std::string_view bar_caption(BarButton button, bool only_redo);

// The room after a button: 7 after "<" and "[presets]", else 14.
float gap_after(BarButton button);

// The left edges of a row of buttons of these widths and gaps (the last gap unused) ending at
// `right`.
std::vector<float> row_lefts(std::span<const float> widths, std::span<const float> gaps,
                             float right);

}  // namespace dobrix::sound
