#pragma once

// Small questions about the standalone's audio output that the settings page and the settings
// watcher share. Without a link they give the plug-in build's answers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dobrix::standalone_audio::bridge {

// The rates the current output device offers (the default device when there is no controller or
// the name is unknown); empty without a link.
std::vector<uint32_t> sample_rates();
// The buffer sizes of that device, none (its default) first; just none without a link.
std::vector<std::optional<uint32_t>> buffer_sizes();
// The output's right channel, at most the device's channel count − 1 (0 for a device without
// channels); 1 without a controller.
uint32_t right_channel();
// Asks the output for a buffer size (none: the device default); nothing without a controller.
void set_buffer_size(std::optional<uint32_t> frames);

// A channel held to a device of `channels` channels: at most channels − 1, and 0 when it has none.
uint32_t clamp_channel(uint64_t channel, std::size_t channels);

}  // namespace dobrix::standalone_audio::bridge
