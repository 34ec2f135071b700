/*
 * Makes a UUID text from two 64-bit words, each mixed from random bits and the clock, the second
 * also from a call counter. The words are laid out as 16 bytes, the version and variant bits are
 * set over them, and the bytes are written as hex.
 */
#include "framework/core/mint_uuid.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

namespace varne {

namespace {

// splitmix64's finaliser: spreads every input bit over the whole word.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

std::uint64_t random_word() {
  try {
    std::random_device device;
    return (std::uint64_t(device()) << 32) | device();
  } catch (const std::exception&) {
    return 0;  // no random device: the clock and the counter still separate the uuids
  }
}

}  // namespace

std::string mint_uuid() {
  static std::atomic<std::uint64_t> counter{0};
  const auto nanos = static_cast<std::uint64_t>(
      std::chrono::system_clock::now().time_since_epoch() / std::chrono::nanoseconds(1));
  // Concurrent calls each get a different number, even within one clock tick. Relaxed order is
  // enough, as no other data depends on the counter.
  const std::uint64_t serial = counter.fetch_add(1, std::memory_order_relaxed);
  const std::uint64_t words[2] = {mix(random_word() ^ nanos),
                                  mix(random_word() ^ nanos ^ mix(serial))};
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < 16; ++i) bytes[i] = std::uint8_t(words[i / 8] >> (8 * (i % 8)));
  // The high half of byte 6 becomes 4, the version; the top two bits of byte 8 become 10, the
  // variant.
  bytes[6] = (bytes[6] & 0x0F) | 0x40;
  bytes[8] = (bytes[8] & 0x3F) | 0x80;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace varne
