/*
 * Turns a typed channel specification into the omni setting or a 0-based channel.
 */
#include "framework/standalone/midi_channel.h"

#include "framework/utils/unicode_text.h"

namespace dobrix::varne_standalone::midi {

std::optional<MidiChannel> MidiChannel::parse(std::string_view text) {
  std::string lower(varne::trim_white_space(text));
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  // Blank text names no channel, so it is not taken as omni.
  if (lower.empty()) return std::nullopt;
  if (lower == "all" || lower == "omni") return Omni();
  std::string_view digits = lower;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + unsigned(c - '0');
    // Checked after each digit, so a long number returns here before value can overflow.
    if (value > 255) return std::nullopt;
  }
  if (value < 1 || value > 16) return std::nullopt;
  // Typed 1..16 become 0..15: "016" gives 15.
  return Channel(std::uint8_t(value - 1));
}

std::string MidiChannel::debug_text() const {
  return omni ? "Omni" : "Channel(" + std::to_string(channel) + ")";
}

}  // namespace dobrix::varne_standalone::midi
