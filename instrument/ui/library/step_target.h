#pragma once

#include <cstddef>
#include <optional>

namespace dobrix {

// Where a previous (-1) or next (+1) step from `start` lands in a list of n > 0 entries,
// wrapping at both ends; without a start, previous gives the last entry and next the first.
inline std::size_t step_target(std::optional<std::size_t> start, int direction, std::size_t n) {
  if (!start) return direction < 0 ? n - 1 : 0;
  const auto count = static_cast<std::ptrdiff_t>(n);
  const std::ptrdiff_t moved = (static_cast<std::ptrdiff_t>(*start) + direction) % count;
  return static_cast<std::size_t>(moved < 0 ? moved + count : moved);
}

}  // namespace dobrix
