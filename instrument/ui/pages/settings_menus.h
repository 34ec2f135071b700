#pragma once

// The settings page's popup lists, built from the host's current answers, and what a picked row
// does. Every choice is set first and remembered after, so the standalone's settings file keeps
// what the user chose.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "instrument/core/patch.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/prefs/keys.h"
#include "instrument/ui/widgets/menu_item.h"

namespace dobrix::settings {

enum class Side : std::uint8_t { Left, Right };

// "system default", then the host's output devices; the current one checked.
std::vector<widgets::MenuItem> audio_device_items(HostSurface& host);
// "{} Hz" per rate the host offers.
std::vector<widgets::MenuItem> sample_rate_items(HostSurface& host);
// "default" for the device's own buffer, then sizes.
std::vector<widgets::MenuItem> buffer_size_items(HostSurface& host);
// "1" to "n" for the device's n output channels (at least one).
std::vector<widgets::MenuItem> audio_channel_items(HostSurface& host, Side side);
// "all", "none", then the host's MIDI inputs.
std::vector<widgets::MenuItem> midi_device_items(HostSurface& host);
// "all", then "1" to "16", for the kit's channel value.
std::vector<widgets::MenuItem> midi_channel_items(std::uint8_t channel);
// "normal", "ricochet", "reversed".
std::vector<widgets::MenuItem> keys_play_items(keys::TriggerPlay current);

// A row index the current list does not have (it changed since it was drawn) does nothing.
// Devices are chosen by the label the list showed; rates and sizes are read again by position.
void apply_audio_device(HostSurface& host, std::size_t row,
                        const std::vector<widgets::MenuItem>& items);
void apply_sample_rate(HostSurface& host, std::size_t row);
void apply_buffer_size(HostSurface& host, std::size_t row);
void apply_audio_channel(HostSurface& host, Side side, std::size_t row);
void apply_midi_device(HostSurface& host, std::size_t row,
                       const std::vector<widgets::MenuItem>& items);
// Stores channel min(row, 16) in the kit and hands it to the MIDI input.
void apply_midi_channel(Patch& kit, HostSurface& host, std::size_t row, bool& changed);
void apply_keys_play(std::size_t row);

}  // namespace dobrix::settings
