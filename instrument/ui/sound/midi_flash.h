#pragma once

#include <cstdint>
#include <optional>

namespace dobrix::sound {

// The alpha of a pad tab's MIDI bar `now` ms after a trigger stamped `stamp` (0 = never), for a
// label of alpha `label_alpha`: full for 50 ms, then a cubic fade to nothing at 75 ms. None when
// nothing is drawn (a stamp after `now` reads as long ago).
std::optional<std::uint8_t> flash_alpha(std::uint32_t now, std::uint32_t stamp,
                                        std::uint8_t label_alpha);

}  // namespace dobrix::sound
