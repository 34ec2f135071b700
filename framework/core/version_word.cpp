/*
 * Reads dotted version text into one packed integer, limiting each number to its field so a large
 * part cannot spill into the next.
 */
#include "framework/core/version_word.h"

#include <algorithm>
#include <array>

namespace varne {

std::uint32_t leading_u32(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Sticks at 2^32 once reached, so no digit count can overflow 64 bits.
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'),
                                    0xFFFFFFFFull + 1);
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFFull));
}

std::uint32_t version_word(std::string_view text) {
  std::array<std::uint32_t, 3> parts{};
  for (std::uint32_t& part : parts) {
    const std::size_t dot = text.find('.');
    part = leading_u32(text.substr(0, dot));
    // Leaves the remaining parts at 0.
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return std::min<std::uint32_t>(parts[0], 65535) << 16 |
         std::min<std::uint32_t>(parts[1], 255) << 8 | std::min<std::uint32_t>(parts[2], 255);
}

}  // namespace varne
