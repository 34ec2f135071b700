#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace dobrix::testing {

// The bytes of a text, for building binary documents in tests.
inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace dobrix::testing
