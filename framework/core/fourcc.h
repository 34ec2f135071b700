#pragma once

#include <cstdint>
#include <string_view>

#include "framework/utils/panic.h"

namespace varne {

// The four bytes of a four-character code as one 32-bit value in memory order: the first character
// is the lowest byte ("aumu" is 0x756D7561). Any other length is a programming error.
constexpr std::uint32_t fourcc(std::string_view code) {
  if (code.size() != 4) throw Panic("FourCC must be exactly 4 bytes");
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= std::uint32_t(static_cast<unsigned char>(code[i])) << (8 * i);
  }
  return value;
}

}  // namespace varne
