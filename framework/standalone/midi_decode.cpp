/*
 * Decides from a message's first byte whether the channel filter lets it through.
 */
#include "framework/standalone/midi_decode.h"

#include "framework/standalone/midi_channel.h"

namespace dobrix::varne_standalone::midi {

bool passes_filter(std::span<const std::uint8_t> bytes, std::uint8_t filter) {
  if (bytes.empty() || filter == kOmniFilter) return true;
  const std::uint8_t status = bytes[0];
  if (status < 0x80 || status > 0xEF) return true;
  // With filter 2, 0x92 passes and 0x93 does not.
  return (status & 0x0F) == filter;
}

}  // namespace dobrix::varne_standalone::midi
