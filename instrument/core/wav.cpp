/*
 * Converts between WAV bytes and mono float samples. Decoding walks the chunks into a payload that
 * only views the caller's bytes, checks that its layout is decodable, then averages each frame's
 * channels into one float. Measuring shares those first two steps and stops before any frames are
 * allocated. Encoding goes the other way, writing a 44-byte header and then one 16-bit value per
 * frame through a pointer that each put helper advances.
 */
#include "instrument/core/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

namespace dobrix {

namespace {

constexpr std::size_t kHeaderSize = 44;
// One frame more would bring the RIFF size to exactly 2^32, which wraps to 0 in its 32-bit field.
constexpr std::size_t kMaxFramesWritten = 2147483629;  // largest n with 36 + 2n < 2^32

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  // Each byte is widened before its shift: as a plain int, a top byte of 128 or more would shift
  // into the sign bit.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads four bytes unchecked, so the caller must have made sure they are there.
bool tag_is(const uint8_t* p, std::string_view tag) { return std::memcmp(p, tag.data(), 4) == 0; }

// The decodable layout of a payload: bytes per channel value and frames, or nothing.
struct Layout {
  std::size_t width;
  uint64_t frames;
};

std::optional<Layout> layout_of(const WavPayload& w) {
  if (w.rate == 0 || w.channels == 0) return std::nullopt;
  std::size_t width = 0;
  if (w.format == 1 && w.bits == 16) {
    width = 2;
  } else if (w.format == 1 && w.bits == 24) {
    width = 3;
  } else if (w.format == 3 && w.bits == 32) {
    width = 4;
  } else {
    return std::nullopt;
  }
  std::size_t frame_size = width * w.channels;
  // Less than one whole frame counts as undecodable, so a returned layout has at least one frame.
  if (w.data.size() < frame_size) return std::nullopt;
  // The division drops a partial last frame: 20 bytes of 24-bit stereo, at 6 bytes a frame, give 3
  // frames.
  return Layout{width, w.data.size() / frame_size};
}

float pcm16(const uint8_t* p) { return float(int16_t(le16(p))) / 32768.0f; }

float pcm24(const uint8_t* p) {
  // Shift the three bytes to the top of 32 bits so that the third byte's sign extends.
  int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
  return float(v) / 8388608.0f;
}

float float32(const uint8_t* p) {
  uint32_t bits = le32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  // A NaN or infinity would poison every voice and filter that plays it.
  return std::isfinite(f) ? f : 0.0f;
}

// One loop per sample format, so that the format is decided once and not per value.
template <float (*Convert)(const uint8_t*), std::size_t Width>
void mix_down(const uint8_t* in, std::size_t channels, std::vector<float>& out) {
  const float count = float(channels);
  // `out` sets the number of frames read, so `in` must hold that many whole frames; `layout_of`
  // derives the count that way.
  const std::size_t frame_size = Width * channels;
  for (float& frame : out) {
    float sum = 0.0f;
    for (std::size_t c = 0; c < channels; ++c) sum += Convert(in + c * Width);
    frame = sum / count;
    // Finite float values can still sum past the float range.
    if (!std::isfinite(frame)) frame = 0.0f;
    in += frame_size;
  }
}

// With one channel the mean is the value itself, so the sum, the division and the second finite
// check drop out.
template <float (*Convert)(const uint8_t*), std::size_t Width>
void mono(const uint8_t* in, std::vector<float>& out) {
  for (float& frame : out) {
    frame = Convert(in);
    in += Width;
  }
}

uint8_t* put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  return p + 2;
}
uint8_t* put32(uint8_t* p, uint32_t v) { return put16(put16(p, uint16_t(v)), uint16_t(v >> 16)); }
uint8_t* put_tag(uint8_t* p, std::string_view tag) {
  std::memcpy(p, tag.data(), 4);
  return p + 4;
}

// Any rate the field can hold is written as it is, since the decoder reads any rate back.
uint32_t written_rate(float rate) {
  // NaN would pass through the clamp, and converting it to an integer is undefined.
  if (std::isnan(rate)) return 0;
  double r = std::round(double(rate));  // halves away from zero
  return uint32_t(std::clamp(r, 1.0, 4294967295.0));
}

int16_t written_frame(float x) {
  if (std::isnan(x)) return 0;
  float v = std::round(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
  return int16_t(std::clamp(v, -32768.0f, 32767.0f));
}

}  // namespace

// The payload's data points into `bytes`, which must outlive it. Chunks may come in either order,
// and a repeated one replaces the earlier. Format and depth are not judged here but in
// `layout_of`.
std::optional<WavPayload> wav_payload(std::span<const uint8_t> bytes) {
  const uint64_t len = bytes.size();
  if (len < kHeaderSize || !tag_is(bytes.data(), "RIFF") || !tag_is(bytes.data() + 8, "WAVE")) {
    return std::nullopt;
  }
  WavPayload w;
  bool fmt_seen = false;
  bool data_seen = false;
  // 64-bit offsets: a declared size near 2^32 must end the walk, not wrap it.
  uint64_t p = 12;
  while (p + 8 <= len) {
    const uint8_t* chunk = bytes.data() + p;
    const uint64_t size = le32(chunk + 4);
    const uint64_t body = p + 8;
    // A chunk cut short keeps what is present: 100 bytes declared with 60 left give 60.
    const uint64_t avail = std::min(body + size, len) - body;
    if (tag_is(chunk, "fmt ") && avail >= 16) {
      const uint8_t* f = chunk + 8;
      w.format = le16(f);
      w.channels = le16(f + 2);
      w.rate = le32(f + 4);
      w.bits = le16(f + 14);
      fmt_seen = true;
    } else if (tag_is(chunk, "data")) {
      w.data = bytes.subspan(body, avail);
      data_seen = true;
    }
    // Chunks start on even offsets: one at 12 with 5 bytes of body ends at 25, so the next is read
    // at 26.
    p = body + size + (size & 1);
  }
  if (!fmt_seen || !data_seen) return std::nullopt;
  return w;
}

std::optional<std::pair<uint64_t, float>> measure_wav(std::span<const uint8_t> bytes) {
  std::optional<WavPayload> w = wav_payload(bytes);
  if (!w) return std::nullopt;
  std::optional<Layout> layout = layout_of(*w);
  if (!layout) return std::nullopt;
  return std::pair{layout->frames, float(w->rate)};
}

std::shared_ptr<const Sample> decode_wav(std::span<const uint8_t> bytes) {
  return decode_wav(bytes, "wave", "");
}

std::shared_ptr<const Sample> decode_wav(std::span<const uint8_t> bytes, std::string name,
                                         std::string path,
                                         std::optional<varne::FileIdentity> source) {
  std::optional<WavPayload> w = wav_payload(bytes);
  if (!w) return nullptr;
  std::optional<Layout> layout = layout_of(*w);
  if (!layout) return nullptr;
  try {
    // The frame count comes from bytes actually present, not from a declared size, so a false
    // header cannot inflate this allocation.
    std::vector<float> frames(layout->frames);
    const uint8_t* in = w->data.data();
    const std::size_t ch = w->channels;
    switch (layout->width) {
      case 2:
        ch == 1 ? mono<pcm16, 2>(in, frames) : mix_down<pcm16, 2>(in, ch, frames);
        break;
      case 3:
        ch == 1 ? mono<pcm24, 3>(in, frames) : mix_down<pcm24, 3>(in, ch, frames);
        break;
      default:
        ch == 1 ? mono<float32, 4>(in, frames) : mix_down<float32, 4>(in, ch, frames);
        break;
    }
    return std::make_shared<const Sample>(std::move(name), std::move(path), float(w->rate),
                                          std::move(frames), source);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::size_t wav_frames_written(std::size_t n) { return std::min(n, kMaxFramesWritten); }

std::vector<uint8_t> encode_wav(const Sample& sample) {
  const std::size_t n = wav_frames_written(sample.frames.size());
  const uint32_t rate = written_rate(sample.rate);
  const uint32_t data_size = uint32_t(2 * n);
  // Running out of memory here throws to the caller, whereas `decode_wav` returns null.
  std::vector<uint8_t> out(kHeaderSize + 2 * n);
  uint8_t* p = out.data();
  p = put_tag(p, "RIFF");
  p = put32(p, 36 + data_size);
  p = put_tag(p, "WAVE");
  p = put_tag(p, "fmt ");
  p = put32(p, 16);
  p = put16(p, 1);  // integer PCM
  p = put16(p, 1);  // one channel
  p = put32(p, rate);
  // Bytes per second, two per frame, is computed in 64 bits and capped, since a rate above
  // 2147483647 would wrap when doubled.
  p = put32(p, uint32_t(std::min<uint64_t>(2 * uint64_t(rate), UINT32_MAX)));
  p = put16(p, 2);
  p = put16(p, 16);
  p = put_tag(p, "data");
  p = put32(p, data_size);
  for (std::size_t i = 0; i < n; ++i) p = put16(p, uint16_t(written_frame(sample.frames[i])));
  return out;
}

}  // namespace dobrix
