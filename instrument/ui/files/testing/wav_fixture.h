#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "instrument/ui/files/file_mailbox.h"
#include "instrument/ui/files/file_work.h"

namespace dobrix::files::testing {

// The shape of a WAV file written by a test: its format, how many data bytes it declares and
// holds, and the chunk-order quirks readers must survive.
struct WavShape {
  std::uint16_t tag = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 44100;
  std::uint16_t bits = 16;
  std::uint32_t data_bytes = 0;
  std::optional<std::uint32_t> declared_data;  // none: data_bytes
  bool data_first = false;     // the "data" chunk before the "fmt " chunk
  bool short_fmt_first = false;  // a 14-byte "fmt " chunk before the real one
};

inline WavShape wav_shape(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                          std::uint16_t bits, std::uint32_t data_bytes,
                          std::optional<std::uint32_t> declared_data = std::nullopt,
                          bool data_first = false, bool short_fmt_first = false) {
  WavShape shape;
  shape.tag = tag;
  shape.channels = channels;
  shape.rate = rate;
  shape.bits = bits;
  shape.data_bytes = data_bytes;
  shape.declared_data = declared_data;
  shape.data_first = data_first;
  shape.short_fmt_first = short_fmt_first;
  return shape;
}

inline void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
// Byte by byte: g++ 12 mistakes a ranged insert here for an overflow in the sanitizer trees.
inline void put_id(std::vector<std::uint8_t>& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id[i]));
}
inline void put_bytes(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t b : bytes) out.push_back(b);
}

inline std::vector<std::uint8_t> wav_bytes(const WavShape& shape) {
  std::vector<std::uint8_t> fmt;
  put_id(fmt, "fmt ");
  put_u32(fmt, 16);
  put_u16(fmt, shape.tag);
  put_u16(fmt, shape.channels);
  put_u32(fmt, shape.rate);
  const std::uint16_t align = std::uint16_t(shape.channels * (shape.bits / 8));
  put_u32(fmt, shape.rate * align);
  put_u16(fmt, align);
  put_u16(fmt, shape.bits);
  std::vector<std::uint8_t> data;
  put_id(data, "data");
  put_u32(data, shape.declared_data.value_or(shape.data_bytes));
  data.resize(data.size() + shape.data_bytes, 0);
  std::vector<std::uint8_t> out;
  put_id(out, "RIFF");
  put_u32(out, 0);  // never looked at
  put_id(out, "WAVE");
  if (shape.short_fmt_first) {
    put_id(out, "fmt ");
    put_u32(out, 14);
    out.resize(out.size() + 14, 0);
  }
  if (shape.data_first) {
    put_bytes(out, data);
    put_bytes(out, fmt);
  } else {
    put_bytes(out, fmt);
    put_bytes(out, data);
  }
  return out;
}

// A mono 16-bit WAV of `frames` frames at `rate`.
inline std::vector<std::uint8_t> mono_wav(std::uint32_t frames, std::uint32_t rate = 44100) {
  return wav_bytes(wav_shape(1, 1, rate, 16, frames * 2));
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The next outcome a worker posts, waiting up to ten seconds.
inline std::optional<FileOutcome> wait_outcome(FileMailbox& mailbox) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (auto outcome = take_outcome(mailbox)) return outcome;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

// Waits until no dialog-driven worker runs.
inline bool wait_not_busy() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (BUSY.load()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace dobrix::files::testing
