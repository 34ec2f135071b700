/*
 * Maps a kit's channel number to the standalone's input filter and passes it on.
 */
#include "instrument/plugin/channel_filter.h"

#include <algorithm>

#include "instrument/plugin/standalone_link.h"

namespace dobrix {

std::optional<uint8_t> kit_channel_filter(uint8_t midi_channel) {
  if (midi_channel == 0) return std::nullopt;
  // Channel 16 gives 15, and so does a larger value such as 40.
  return uint8_t(std::min(midi_channel - 1, 15));
}

void apply_kit_channel(uint8_t midi_channel) {
  if (const StandaloneLink* link = standalone_link()) {
    link->filter_midi_channel(kit_channel_filter(midi_channel));
  }
}

}  // namespace dobrix
