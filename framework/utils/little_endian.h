#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varne {

// Appends `value` to `out` as sizeof(T) little-endian bytes.
template <class T>
void put_le(std::vector<std::uint8_t>& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// Reads sizeof(T) little-endian bytes at `at`; the caller has checked that they are there.
template <class T>
T get_le(std::span<const std::uint8_t> bytes, std::size_t at) {
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= T(bytes[at + i]) << (8 * i);
  return value;
}

}  // namespace varne
