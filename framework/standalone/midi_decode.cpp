#include "framework/standalone/midi_decode.h"

#include "framework/standalone/midi_channel.h"

namespace dobrix::varne_standalone::midi {

std::optional<varne::EventBody> decode_midi(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  const std::uint8_t status = bytes[0];
  const std::uint8_t ch = status & 0x0F;
  const std::size_t n = bytes.size();
  switch (status & 0xF0) {
    case 0x80:
      if (n < 3) return std::nullopt;
      return varne::NoteOff{0, ch, bytes[1], bytes[2]};
    case 0x90:
      if (n < 3) return std::nullopt;
      if (bytes[2] == 0) return varne::NoteOff{0, ch, bytes[1], 0};
      return varne::NoteOn{0, ch, bytes[1], bytes[2]};
    case 0xA0:
      if (n < 3) return std::nullopt;
      return varne::PolyPressure{0, ch, bytes[1], bytes[2]};
    case 0xB0:
      if (n < 3) return std::nullopt;
      return varne::ControlChange{0, ch, bytes[1], bytes[2]};
    case 0xC0:
      if (n < 2) return std::nullopt;
      return varne::ProgramChange{0, ch, bytes[1]};
    case 0xD0:
      if (n < 2) return std::nullopt;
      return varne::ChannelPressure{0, ch, bytes[1]};
    case 0xE0:
      if (n < 3) return std::nullopt;
      return varne::PitchBend{std::uint16_t((bytes[2] & 0x7F) * 128 + (bytes[1] & 0x7F)), 0, ch};
    default:
      return std::nullopt;  // running status, system exclusive, common and real-time
  }
}

bool passes_filter(std::span<const std::uint8_t> bytes, std::uint8_t filter) {
  if (bytes.empty() || filter == kOmniFilter) return true;
  const std::uint8_t status = bytes[0];
  if (status < 0x80 || status > 0xEF) return true;
  return (status & 0x0F) == filter;
}

}  // namespace dobrix::varne_standalone::midi
