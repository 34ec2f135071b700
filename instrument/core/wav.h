#pragma once

// WAV files as byte buffers: RIFF WAVE with 16- or 24-bit integer PCM or 32-bit float in, mixed
// to mono; 16-bit mono integer PCM with the 44-byte header out. Nothing here touches files.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "instrument/core/sample.h"

namespace dobrix {

// What the chunk walk finds: the format fields that decoding uses and a view of the data bytes
// inside the input.
struct WavPayload {
  uint16_t format = 0;  // 1 integer PCM, 3 IEEE float
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
  std::span<const uint8_t> data;
};

// The last "fmt " chunk of at least 16 bytes and the last "data" chunk, or nothing.
std::optional<WavPayload> wav_payload(std::span<const uint8_t> bytes);

// A mono sample named "wave" with no path, or null when the bytes are not an accepted WAV (or
// memory runs out). Float frames that are not finite become 0.
std::shared_ptr<const Sample> decode_wav(std::span<const uint8_t> bytes);
// The same with the name and path of a caller that knows the file, and the state of the file
// taken before it was read; a sample is immutable, so naming it afterwards would copy its frames.
std::shared_ptr<const Sample> decode_wav(std::span<const uint8_t> bytes, std::string name,
                                         std::string path,
                                         std::optional<varne::FileIdentity> source = std::nullopt);

// The frame count and rate that decode_wav would give, without converting any frame.
std::optional<std::pair<uint64_t, float>> measure_wav(std::span<const uint8_t> bytes);

// How many of n frames encode_wav writes: its 32-bit size fields hold 36 + 2n only up to
// 2,147,483,629 frames.
std::size_t wav_frames_written(std::size_t n);

// 16-bit mono PCM of the sample's frames (at most wav_frames_written of them), clamped to ±1 and
// scaled by 32767; the rate rounded and held to 1..4294967295 (the byte rate saturates there), 0
// when it is not a number.
std::vector<uint8_t> encode_wav(const Sample& sample);

}  // namespace dobrix
