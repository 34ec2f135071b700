#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "framework/core/event.h"

namespace varne::ump {

using Words = std::array<std::uint32_t, 4>;
using Sysex7Packet = std::array<std::uint32_t, 2>;

// One 64-bit MIDI 2.0 channel-voice packet (message type 4) in the first two words, the last two
// zero; none for kinds that are not MIDI 2.0 channel-voice messages.
std::optional<Words> encode_ump_channel_voice_2(const EventBody& body);

// The event a MIDI 2.0 channel-voice packet (message type 4) carries, the inverse of the encoder:
// note, controller and bank numbers read as 7 bits. None for another message type and for the
// relative controllers (statuses 0x4, 0x5) and status 0x7, which no event kind holds.
std::optional<EventBody> decode_ump_channel_voice_2(std::uint32_t word0, std::uint32_t word1);

// Packet `index` of `message` cut into 7-bit system-exclusive packets (message type 3) of up to
// six bytes, each byte masked to 7 bits; an empty message is one packet of count 0. None past the
// last packet.
std::optional<Sysex7Packet> encode_sysex7_packet(std::uint8_t group,
                                                 std::span<const std::uint8_t> message,
                                                 std::size_t index);

// Packets `encode_sysex7_packet` cuts a message of `length` bytes into.
std::size_t sysex7_packet_count(std::size_t length);

}  // namespace varne::ump
