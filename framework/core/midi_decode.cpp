/*
 * Turns raw MIDI 1.0 bytes into an event body. The status byte's high half picks the message kind
 * and its low half the channel; each case checks the length before it reads data bytes, and bytes
 * after the message are ignored.
 */
#include "framework/core/midi_decode.h"

namespace varne::midi {

std::optional<EventBody> decode_midi(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  const std::uint8_t status = bytes[0];
  const std::uint8_t ch = status & 0x0F;
  const std::size_t n = bytes.size();
  switch (status & 0xF0) {
    case 0x80:
      if (n < 3) return std::nullopt;
      return NoteOff{0, ch, bytes[1], bytes[2]};
    case 0x90:
      if (n < 3) return std::nullopt;
      // Note-on with velocity 0 is MIDI's other way to say note-off.
      if (bytes[2] == 0) return NoteOff{0, ch, bytes[1], 0};
      return NoteOn{0, ch, bytes[1], bytes[2]};
    case 0xA0:
      if (n < 3) return std::nullopt;
      return PolyPressure{0, ch, bytes[1], bytes[2]};
    case 0xB0:
      if (n < 3) return std::nullopt;
      return ControlChange{0, ch, bytes[1], bytes[2]};
    case 0xC0:
      if (n < 2) return std::nullopt;
      return ProgramChange{0, ch, bytes[1]};
    case 0xD0:
      if (n < 2) return std::nullopt;
      return ChannelPressure{0, ch, bytes[1]};
    case 0xE0:
      if (n < 3) return std::nullopt;
      // The low seven bits come first: bytes 0x00, 0x40 give 64 * 128 + 0 = 8192, the centre.
      return PitchBend{std::uint16_t((bytes[2] & 0x7F) * 128 + (bytes[1] & 0x7F)), 0, ch};
    default:
      return std::nullopt;  // running status, system exclusive, common and real-time
  }
}

}  // namespace varne::midi
