#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "instrument/ui/widgets/missing_line.h"

namespace varne {
class Ui;
}

namespace dobrix::widgets {

inline constexpr std::uint8_t MISSING_LOCATE = 0;
inline constexpr std::uint8_t MISSING_SKIP = 1;
inline constexpr std::uint8_t MISSING_NO_ANSWER = 2;

// A button of one row, or no answer (code 2, row 0).
struct MissingAnswer {
  std::uint8_t code = MISSING_NO_ANSWER;
  std::size_t row = 0;
  bool operator==(const MissingAnswer&) const = default;
};

// The dialog listing samples whose files are missing, centred on the editor: the title, then per
// row "sound, OSC n: path" (the path cut in its middle to fit) with "[locate]" and "[skip]".
// Only those buttons answer: Escape and clicks elsewhere leave it open.
MissingAnswer missing_wavs(const varne::Ui& ui, std::span<const MissingLine> rows, bool fresh);

}  // namespace dobrix::widgets
