#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dobrix::varne_standalone {

// How the plug-in's channels meet a device's channels (device channels 0-based).
struct ChannelRoute {
  enum class Kind : std::uint8_t {
    Direct,  // plug-in channel j to device channel j
    Stereo,  // two adjacent device channels from `base`
    Mono,    // one device channel, `base`
    Pair,    // two arbitrary device channels, `left` and `right`
  };

  Kind kind = Kind::Direct;
  std::uint32_t base = 0;
  std::uint32_t left = 0;
  std::uint32_t right = 0;

  static ChannelRoute direct() { return {}; }
  static ChannelRoute stereo(std::uint32_t base) { return {Kind::Stereo, base, 0, 0}; }
  static ChannelRoute mono(std::uint32_t base) { return {Kind::Mono, base, 0, 0}; }
  static ChannelRoute pair(std::uint32_t left, std::uint32_t right) {
    return {Kind::Pair, 0, left, right};
  }

  // "direct" or "all", a 1-based channel "3", or two channels "3-4" (adjacent ones make a
  // stereo route, any others a pair), with white space and ASCII case ignored. None for
  // anything else, and for channels the route word cannot hold.
  static std::optional<ChannelRoute> parse(std::string_view text);

  // Whether every channel the route names is one of a device's first `channels`.
  bool fits(std::uint32_t channels) const;

  // The 32-bit word kept in atomic cells and menu tags: Direct 0, Stereo base*2+1,
  // Mono base*2+2, Pair bit 31 | left << 16 | right.
  std::uint32_t word() const;
  static ChannelRoute from_word(std::uint32_t word);

  // "Direct", "Stereo { base: N }", "Mono { base: N }", "Pair { left: L, right: R }".
  std::string debug_text() const;

  bool operator==(const ChannelRoute&) const = default;
};

}  // namespace dobrix::varne_standalone
