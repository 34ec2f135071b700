#pragma once

#include <cstdint>
#include <string_view>

#include "framework/ui/color32.h"

namespace varne {
class Ui;
}

namespace dobrix::widgets {

inline constexpr std::uint8_t STORE_SAVE = 0;
inline constexpr std::uint8_t STORE_CANCEL = 1;
inline constexpr std::uint8_t STORE_NO_ANSWER = 2;

// The question to save a loaded sample that has no file yet, centred on the editor: the message
// (cut in its middle when the editor is too narrow) over "[save file]" in `first_color` and
// "[cancel loading]". Answers 0 save, 1 cancel (also Escape), 2 no answer yet; a click outside
// leaves it open.
std::uint8_t store_wav_prompt(const varne::Ui& ui, std::string_view message,
                              varne::Color32 first_color, bool fresh, bool escape);

}  // namespace dobrix::widgets
