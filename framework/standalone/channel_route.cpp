/*
 * Converts channel routes between option text, the struct and a 32-bit word. parse() turns 1-based
 * channels into 0-based ones and refuses those the word cannot hold, so word() checks nothing and
 * from_word() restores any parsed route. Routes built directly through the factories must keep
 * within the same limits. parse() knows no device, so callers ask fits() separately.
 */
#include "framework/standalone/channel_route.h"

#include <limits>

#include "framework/standalone/decimal.h"
#include "framework/utils/unicode_text.h"

namespace dobrix::varne_standalone {

namespace {

constexpr std::uint32_t kPairBit = 0x8000'0000u;
// Limits of the word: a pair keeps left in 15 bits and right in 16; a stereo or mono word must
// stay below bit 31, or it would read back as a pair.
constexpr std::uint64_t kPairLeftLimit = 32768;
constexpr std::uint64_t kPairRightLimit = 65536;
constexpr std::uint64_t kStereoBaseLimit = 1u << 30;      // base * 2 + 1 < 2^31
constexpr std::uint64_t kMonoBaseLimit = (1u << 30) - 1;  // base * 2 + 2 < 2^31

// A 1-based channel number: at least 1 and within 64 bits.
std::optional<std::uint64_t> channel_number(std::string_view text) {
  const auto n =
      parse_unsigned(varne::trim_white_space(text), std::numeric_limits<std::uint64_t>::max());
  if (!n || n.value() == 0) return std::nullopt;
  return n.value();
}

}  // namespace

std::optional<ChannelRoute> ChannelRoute::parse(std::string_view text) {
  std::string s(varne::trim_white_space(text));
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  if (s == "direct" || s == "all") return direct();

  const std::size_t dash = s.find('-');
  if (dash == std::string::npos) {
    const auto n = channel_number(s);
    // channel_number never gives 0, so the subtraction cannot wrap.
    if (!n || *n - 1 >= kMonoBaseLimit) return std::nullopt;
    return mono(std::uint32_t(*n - 1));
  }
  const auto l = channel_number(std::string_view(s).substr(0, dash));
  const auto r = channel_number(std::string_view(s).substr(dash + 1));
  if (!l || !r) return std::nullopt;
  // Subtracting from the right number avoids the overflow that adding to a huge left one could
  // cause. "3-4" gives stereo from 2, while "4-3" is not ascending and becomes the pair 3, 2.
  if (*r - 1 == *l) {
    if (*l - 1 >= kStereoBaseLimit) return std::nullopt;
    return stereo(std::uint32_t(*l - 1));
  }
  if (*l - 1 >= kPairLeftLimit || *r - 1 >= kPairRightLimit) return std::nullopt;
  return pair(std::uint32_t(*l - 1), std::uint32_t(*r - 1));
}

bool ChannelRoute::fits(std::uint32_t channels) const {
  switch (kind) {
    case Kind::Direct:
      return true;
    case Kind::Stereo:
      // Widened first, or the largest base would wrap to 0 and seem to fit.
      return std::uint64_t(base) + 1 < channels;
    case Kind::Mono:
      return base < channels;
    case Kind::Pair:
      return left < channels && right < channels;
  }
  return false;
}

std::uint32_t ChannelRoute::word() const {
  switch (kind) {
    case Kind::Direct:
      return 0;
    case Kind::Stereo:
      return base * 2 + 1;
    case Kind::Mono:
      return base * 2 + 2;
    case Kind::Pair:
      // Left 2 and right 5 give 0x80020005.
      return kPairBit | (left << 16) | right;
  }
  return 0;
}

ChannelRoute ChannelRoute::from_word(std::uint32_t word) {
  if (word == 0) return direct();
  // The pair bit is tested before parity, since a pair's low bit belongs to its right channel.
  if (word & kPairBit) return pair((word >> 16) & 0x7FFF, word & 0xFFFF);
  // Word 5 is stereo from 2, word 6 mono on 2.
  if (word % 2 == 1) return stereo((word - 1) / 2);
  return mono((word - 2) / 2);
}

std::string ChannelRoute::debug_text() const {
  switch (kind) {
    case Kind::Direct:
      return "Direct";
    case Kind::Stereo:
      return "Stereo { base: " + std::to_string(base) + " }";
    case Kind::Mono:
      return "Mono { base: " + std::to_string(base) + " }";
    case Kind::Pair:
      return "Pair { left: " + std::to_string(left) + ", right: " + std::to_string(right) + " }";
  }
  return {};
}

}  // namespace dobrix::varne_standalone
