#pragma once

// A valid WAV of a few frames (16-bit mono PCM at 48 kHz), for the readers that load samples
// from beside a file.

#include <array>
#include <cstdint>
#include <span>

namespace dobrix::fuzz {

inline std::span<const std::uint8_t> small_wav() {
  static constexpr std::array<std::uint8_t, 52> kBytes{
      'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E',                    // RIFF
      'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x80, 0xBB, 0, 0,          // PCM, mono, 48000
      0, 0x77, 1, 0, 2, 0, 16, 0,                                              // 96000 B/s, 16 bit
      'd', 'a', 't', 'a', 8, 0, 0, 0, 0, 0, 0xFF, 0x3F, 0, 0xC0, 0x10, 0x00};  // four frames
  return kBytes;
}

}  // namespace dobrix::fuzz
