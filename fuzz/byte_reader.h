#pragma once

// Reads a fuzzer's input as a stream of little-endian numbers and runs of bytes; past the end it
// gives zeros and empty runs, so a target never checks the length itself.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

struct ByteReader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;

  bool more() const { return at < bytes.size(); }
  std::uint8_t u8() { return at < bytes.size() ? bytes[at++] : 0; }
  std::uint16_t u16() { return std::uint16_t(u8() | u8() << 8); }
  std::uint32_t u32() { return std::uint32_t(u16()) | std::uint32_t(u16()) << 16; }
  std::uint64_t u64() { return std::uint64_t(u32()) | std::uint64_t(u32()) << 32; }
  float f32() {
    const std::uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  double f64() {
    const std::uint64_t bits = u64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  bool flag() { return (u8() & 1) != 0; }
  // Fills `out` with the next bytes (zeros past the end).
  void fill(std::span<std::uint8_t> out) {
    for (std::uint8_t& b : out) b = u8();
  }
  std::span<const std::uint8_t> take(std::size_t n) {
    n = std::min(n, bytes.size() - at);
    const std::span<const std::uint8_t> part = bytes.subspan(at, n);
    at += n;
    return part;
  }
};
