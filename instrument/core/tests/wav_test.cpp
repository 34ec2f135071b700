/*
 * Tests reading and writing of WAV bytes without touching any file on disk. Small builders
 * assemble chunks into a byte vector, and one table of such inputs drives both the decode test and
 * the measure test, so the two functions are held to the same verdict on the same bytes. The
 * payload test checks the layer that finds the format and the data bytes. The encoding tests go
 * the other way: they read header fields and samples back at fixed offsets, and feed some output
 * to the decoder again.
 */
#include "instrument/core/wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "instrument/core/tests/special_floats.h"

namespace dobrix {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, lowest byte first, as WAV stores numbers: 16384 is 0x4000, so
// put(b, 16384, 2) adds 00 40. Keep n at 8 or less, since a 64-bit value can't be shifted by 64.
void put(Bytes& b, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Copies exactly four characters and no terminator, so a shorter tag has to be filled with spaces,
// as in "fmt ".
void put_tag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

struct Chunk {
  const char* tag;
  Bytes payload;
  std::optional<uint32_t> declared{};  // the size field, when it differs from the payload
};

// A RIFF WAVE file of the chunks, each followed by a pad byte when its payload is odd.
Bytes riff(const std::vector<Chunk>& chunks, const char* riff_tag = "RIFF",
           const char* wave_tag = "WAVE") {
  Bytes b;
  put_tag(b, riff_tag);
  put(b, 0xDEADBEEF, 4);  // never read
  put_tag(b, wave_tag);
  for (const Chunk& c : chunks) {
    put_tag(b, c.tag);
    // The size field may lie on purpose: a declared value is written as it is, while the payload
    // keeps its real length.
    put(b, c.declared.value_or(uint32_t(c.payload.size())), 4);
    b.insert(b.end(), c.payload.begin(), c.payload.end());
    // A chunk with a declared size gets no pad byte, so the bytes after its payload are exactly
    // what the case puts there.
    if (!c.declared && c.payload.size() % 2) b.push_back(0);
  }
  return b;
}

Chunk fmt(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, int size = 16) {
  Bytes p;
  put(p, format, 2);
  put(p, channels, 2);
  put(p, rate, 4);
  put(p, rate * channels * bits / 8, 4);
  put(p, channels * bits / 8, 2);
  put(p, bits, 2);
  // Sizes below 16 cut fields off the end: 14 drops the two bytes of bits and keeps the rest. The
  // chunk's size field follows, because riff() takes it from the payload.
  p.resize(std::size_t(size));
  return {"fmt ", p};
}

Chunk data16(const std::vector<int16_t>& values) {
  Bytes p;
  for (int16_t v : values) put(p, uint16_t(v), 2);
  return {"data", p};
}

Chunk data_f32(const std::vector<float>& values) {
  Bytes p;
  for (float v : values) {
    uint32_t bits;
    // Copying the bits carries NaN and the infinities over unchanged, where a conversion to an
    // integer would not.
    std::memcpy(&bits, &v, 4);
    put(p, bits, 4);
  }
  return {"data", p};
}

// For payloads that 16-bit or float values can't spell, such as 24-bit samples or an odd number of
// bytes.
Chunk raw_data(Bytes bytes) { return {"data", std::move(bytes)}; }

using testing::kInf;

struct DecodeCase {
  std::string name;
  Bytes bytes;
  std::optional<std::vector<float>> frames;  // nothing when the file is refused
  // Compared only when the file decodes, so refused cases leave it at the default.
  float rate = 48000.0f;
};

std::vector<DecodeCase> decode_cases() {
  std::vector<DecodeCase> cases;
  // 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk header make 44. Dropping one byte
  // in the next case cuts into the data size field.
  const Bytes empty44 = riff({fmt(1, 1, 48000, 16), raw_data({})});
  cases.push_back({"canonical 44 bytes without data", empty44, std::nullopt});
  cases.push_back({"43 bytes", Bytes(empty44.begin(), empty44.end() - 1), std::nullopt});
  cases.push_back({"mono 16-bit", riff({fmt(1, 1, 48000, 16), data16({16384, -32768, 0})}),
                   std::vector<float>{0.5f, -1.0f, 0.0f}});
  cases.push_back({"data before fmt", riff({data16({16384, 0}), fmt(1, 1, 48000, 16)}),
                   std::vector<float>{0.5f, 0.0f}});
  // The five LIST bytes are followed by one pad byte. A reader that stepped on by 5 instead of 6
  // would look for the data tag one byte early and miss it.
  cases.push_back({"odd LIST chunk and its pad byte",
                   riff({fmt(1, 1, 44100, 16), {"LIST", {1, 2, 3, 4, 5}}, data16({8192})}),
                   std::vector<float>{0.25f}, 44100.0f});
  cases.push_back({"data size past the end",
                   riff({fmt(1, 1, 48000, 16), {"data", {0x00, 0x40, 0x00, 0xC0}, 100}}),
                   std::vector<float>{0.5f, -0.5f}});
  {
    // The data payload starts at byte 44, so growing the file to 1000 bytes leaves 956 bytes, or
    // 478 frames of 16 bits. The size field claims far more, and the end of the file wins.
    Bytes b = riff({fmt(1, 1, 48000, 16), {"data", {}, 0xFFFFFFFF}});
    b.resize(1000, 0);
    cases.push_back({"data size 0xFFFFFFFF", b, std::vector<float>(478, 0.0f)});
  }
  // The second fmt makes 1000 and -1000 one stereo frame with average 0. The first would have read
  // the same four bytes as 24-bit mono at 22050.
  cases.push_back({"later fmt counts",
                   riff({fmt(1, 1, 22050, 24), fmt(1, 2, 32000, 16), data16({1000, -1000})}),
                   std::vector<float>{0.0f}, 32000.0f});
  // Eight samples bring the file to 58 bytes, so the refusal can't come from being shorter than a
  // 44-byte header.
  cases.push_back({"fmt of 14 bytes is passed over",
                   riff({fmt(1, 1, 48000, 16, 14), data16({1, 2, 3, 4, 5, 6, 7, 8})}),
                   std::nullopt});
  cases.push_back({"later data counts",
                   riff({data16({1, 2, 3}), fmt(1, 1, 48000, 16), data16({-16384})}),
                   std::vector<float>{-0.5f}});
  cases.push_back({"short fmt after a good one",
                   riff({fmt(1, 1, 48000, 16), fmt(3, 1, 8000, 32, 14), data16({16384})}),
                   std::vector<float>{0.5f}});
  {
    // Four bytes are too few for a chunk header of tag and size, and must not spoil the data
    // already found.
    Bytes b = riff({fmt(1, 1, 48000, 16), data16({-16384})});
    b.insert(b.end(), {'J', 'U', 'N', 'K'});
    cases.push_back({"4 stray bytes at the end", b, std::vector<float>{-0.5f}});
  }
  // Channels are averaged into one: 32767 twice gives 32767 / 32768. The sum, 65534, doesn't fit
  // in 16 bits, so this also catches a sum kept too narrow.
  cases.push_back(
      {"stereo 16-bit",
       riff({fmt(1, 2, 48000, 16), data16({1000, -1000, 32767, 32767, -32768, -32768})}),
       std::vector<float>{0.0f, 0.999969482421875f, -1.0f}});
  cases.push_back({"24-bit",
                   riff({fmt(1, 1, 96000, 24),
                         raw_data({0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00})}),
                   std::vector<float>{-1.0f, 8388607.0f / 8388608.0f, 1.0f / 8388608.0f},
                   96000.0f});
  // A frame takes 6 bytes. The first holds 0.5 and -0.5, which average to 0; the 3 bytes left over
  // are half a frame and are dropped.
  cases.push_back({"24-bit stereo, incomplete last frame",
                   riff({fmt(1, 2, 48000, 24),
                         raw_data({0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x40})}),
                   std::vector<float>{0.0f}});
  {
    Bytes p(1001, 0);
    cases.push_back({"1001 data bytes", riff({fmt(1, 1, 48000, 16), raw_data(p)}),
                     std::vector<float>(500, 0.0f)});
  }
  cases.push_back({"float unchanged, not clamped",
                   riff({fmt(3, 1, 48000, 32), data_f32({1.5f, -0.25f})}),
                   std::vector<float>{1.5f, -0.25f}});
  cases.push_back({"float NaN and infinities as 0",
                   riff({fmt(3, 1, 48000, 32), data_f32({std::nanf(""), kInf, -kInf, 0.5f})}),
                   std::vector<float>{0.0f, 0.0f, 0.0f, 0.5f}});
  // NaN counts as 0 but its channel still counts in the divisor: (0.5 + 0 + 0.25) / 3 = 0.25. In
  // the second frame the sum 9e38 is beyond the float range, and the frame becomes 0 although the
  // true average would fit.
  cases.push_back(
      {"float channels average, overflow as 0",
       riff({fmt(3, 3, 48000, 32), data_f32({0.5f, std::nanf(""), 0.25f, 3e38f, 3e38f, 3e38f})}),
       std::vector<float>{0.25f, 0.0f}});
  cases.push_back({"less than one frame", riff({fmt(1, 2, 48000, 16), data16({5})}), std::nullopt});
  cases.push_back({"8-bit PCM", riff({fmt(1, 1, 48000, 8), data16({1, 2})}), std::nullopt});
  cases.push_back({"32-bit PCM", riff({fmt(1, 1, 48000, 32), data16({1, 2})}), std::nullopt});
  cases.push_back(
      {"64-bit float", riff({fmt(3, 1, 48000, 64), data16({1, 2, 3, 4})}), std::nullopt});
  cases.push_back(
      {"extensible format", riff({fmt(0xFFFE, 1, 48000, 16), data16({1, 2})}), std::nullopt});
  cases.push_back({"0 channels", riff({fmt(1, 0, 48000, 16), data16({1, 2})}), std::nullopt});
  cases.push_back({"rate 0", riff({fmt(1, 1, 0, 16), data16({1, 2})}), std::nullopt});
  cases.push_back(
      {"no data chunk", riff({fmt(1, 1, 48000, 16), {"LIST", Bytes(8, 0)}}), std::nullopt});
  cases.push_back({"no fmt chunk", riff({data16(std::vector<int16_t>(20, 0))}), std::nullopt});
  cases.push_back({"not RIFF", riff({fmt(1, 1, 48000, 16), data16({1, 2})}, "RIFX"), std::nullopt});
  cases.push_back(
      {"not WAVE", riff({fmt(1, 1, 48000, 16), data16({1, 2})}, "RIFF", "AVI "), std::nullopt});
  return cases;
}

TEST(Wav, DecodesTheEdgeCases) {
  for (const DecodeCase& c : decode_cases()) {
    std::shared_ptr<const Sample> s = decode_wav(c.bytes);
    // Stops the whole test at the first wrong verdict, which also guards the dereference of
    // c.frames below.
    ASSERT_EQ(s != nullptr, c.frames.has_value()) << c.name;
    if (!s) continue;
    // Exact comparison, with no tolerance: the expected values are written as the precise floats
    // the decoder must give.
    EXPECT_EQ(s->frames, *c.frames) << c.name;
    EXPECT_EQ(s->rate, c.rate) << c.name;
    EXPECT_EQ(s->name, "wave") << c.name;
    EXPECT_EQ(s->path, "") << c.name;
  }
}

TEST(Wav, MeasureAgreesWithDecode) {
  for (const DecodeCase& c : decode_cases()) {
    std::shared_ptr<const Sample> s = decode_wav(c.bytes);
    std::optional<std::pair<uint64_t, float>> m = measure_wav(c.bytes);
    ASSERT_EQ(m.has_value(), s != nullptr) << c.name;
    if (!s) continue;
    EXPECT_EQ(m->first, s->frames.size()) << c.name;
    EXPECT_EQ(m->second, s->rate) << c.name;
  }
}

TEST(Wav, PayloadIsAViewIntoTheInput) {
  // Three 16-bit values serve as one 24-bit stereo frame of 6 bytes. The length is even, so no pad
  // byte follows and the payload is the last 6 bytes of b.
  Bytes b = riff({fmt(1, 2, 44100, 24), data16({1, 2, 3})});
  std::optional<WavPayload> w = wav_payload(b);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->format, 1);
  EXPECT_EQ(w->channels, 2);
  EXPECT_EQ(w->rate, 44100u);
  EXPECT_EQ(w->bits, 24);
  // Comparing addresses shows that nothing was copied, so b has to outlive w.
  EXPECT_EQ(w->data.data(), b.data() + b.size() - 6);
  EXPECT_EQ(w->data.size(), 6u);
}

// Reads the samples behind a 44-byte header, which is the only layout it understands. Bytes 01 80
// join to 0x8001 and come back as -32767.
std::vector<int16_t> encoded_frames(const Bytes& b) {
  std::vector<int16_t> out;
  for (std::size_t i = 44; i + 1 < b.size(); i += 2) out.push_back(int16_t(b[i] | b[i + 1] << 8));
  return out;
}

// Each byte is widened before its shift, so a top byte of 0x80 or more doesn't run into the sign
// bit of an int. The caller must make sure that at + 3 is inside b.
uint32_t le32_at(const Bytes& b, std::size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

TEST(Wav, EncodesFramesAndRates) {
  struct FrameCase {
    float x;
    int16_t expected;
  };
  // Encoding scales by 32767 and clamps, so -1 and anything below gives -32767, not -32768. Halves
  // round away from zero: 0.5 * 32767 = 16383.5 becomes 16384. NaN becomes 0.
  const std::vector<FrameCase> frames = {
      {0.5f, 16384}, {-0.5f, -16384}, {-1.0f, -32767},    {-2.0f, -32767},
      {1.0f, 32767}, {1.5f, 32767},   {kInf, 32767},      {-kInf, -32767},
      {0.0f, 0},     {-0.0f, 0},      {std::nanf(""), 0}, {1.0f / 32767.0f, 1},
  };
  std::vector<float> xs;
  for (const FrameCase& c : frames) xs.push_back(c.x);
  Bytes b = encode_wav(Sample("wave", "", 48000.0f, xs));
  // Has to hold before the loop below, which indexes got by the frame table.
  ASSERT_EQ(b.size(), 44 + 2 * xs.size());
  std::vector<int16_t> got = encoded_frames(b);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(got[i], frames[i].expected) << "frame " << frames[i].x;
  }

  struct RateCase {
    float rate;
    uint32_t expected;
  };
  // Rates round to the nearest whole number with halves going up, then are held between 1 and
  // 4294967295, so zero and negative rates become 1. NaN is the exception and is stored as 0.
  const std::vector<RateCase> rates = {
      {44100.4f, 44100},   {44100.5f, 44101},  {0.0f, 1},           {500000.0f, 500000},
      {-5.0f, 1},          {kInf, 4294967295}, {std::nanf(""), 0}, {192000.0f, 192000},
      {0.5f, 1},           {384000.0f, 384000}, {3e9f, 3000000000}, {5e9f, 4294967295},
  };
  for (const RateCase& c : rates) {
    Bytes e = encode_wav(Sample("wave", "", c.rate, {}));
    EXPECT_EQ(le32_at(e, 24), c.expected) << "rate " << c.rate;
    // Bytes a second, saturated where twice the rate does not fit.
    EXPECT_EQ(le32_at(e, 28), uint32_t(std::min<uint64_t>(2 * uint64_t(c.expected), UINT32_MAX)))
        << "rate " << c.rate;
  }
  // A 384 kHz sample comes back at its own rate.
  const Bytes fast = encode_wav(Sample("wave", "", 384000.0f, {0.5f}));
  std::optional<WavPayload> back = wav_payload(fast);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rate, 384000u);
}

TEST(Wav, EncodesTheCanonicalHeader) {
  Bytes empty = encode_wav(Sample("wave", "", 44100.0f, {}));
  Bytes expected;
  put_tag(expected, "RIFF");
  // The RIFF size leaves out its own tag and size field: 4 bytes of WAVE, 24 of fmt chunk and 8 of
  // data header make 36.
  put(expected, 36, 4);
  put_tag(expected, "WAVE");
  put_tag(expected, "fmt ");
  put(expected, 16, 4);
  put(expected, 1, 2);
  put(expected, 1, 2);
  put(expected, 44100, 4);
  put(expected, 88200, 4);
  put(expected, 2, 2);
  put(expected, 16, 2);
  put_tag(expected, "data");
  put(expected, 0, 4);
  EXPECT_EQ(empty, expected);
  // An empty sample encodes to a valid header but doesn't come back, since the decoder refuses a
  // file without frames.
  EXPECT_EQ(decode_wav(empty), nullptr);

  Bytes three = encode_wav(Sample("x", "", 44100.0f, {1.0f, -1.0f, 0.25f}));
  EXPECT_EQ(le32_at(three, 4), 36u + 6u);
  EXPECT_EQ(le32_at(three, 40), 6u);
  std::shared_ptr<const Sample> back = decode_wav(three);
  ASSERT_TRUE(back);
  // Full scale shrinks slightly on the way round, because encoding multiplies by 32767 and
  // decoding divides by 32768. 0.25 survives: 8191.75 rounds to 8192.
  EXPECT_EQ(back->frames,
            (std::vector<float>{0.999969482421875f, -0.999969482421875f, 8192.0f / 32768.0f}));
  EXPECT_EQ(back->rate, 44100.0f);
}

TEST(Wav, FrameCapKeepsSizeFieldsFromWrapping) {
  struct Case {
    std::size_t n;
    std::size_t expected;
  };
  // The limit is the last count whose RIFF size fits in 32 bits: 36 + 2 * 2147483629 = 4294967294.
  // One frame more gives 4294967296, which would wrap to 0.
  const std::vector<Case> cases = {
      {0, 0},
      {1000, 1000},
      {2147483629, 2147483629},
      {2147483630, 2147483629},
      {std::size_t(1) << 31, 2147483629},
      {std::size_t(1) << 40, 2147483629},
  };
  for (const Case& c : cases) EXPECT_EQ(wav_frames_written(c.n), c.expected) << c.n;
  EXPECT_LT(36 + 2 * uint64_t(wav_frames_written(std::size_t(1) << 31)), uint64_t(1) << 32);
}

}  // namespace
}  // namespace dobrix
