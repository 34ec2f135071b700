// Fixed-seed fuzzing of the readers of outside input: they must refuse or accept any bytes
// without reading out of bounds (the sanitizer tree checks that) and agree with each other.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "instrument/core/json_read.h"
#include "instrument/core/wav.h"

namespace dobrix {
namespace {

// Feeds large numbers of generated byte strings to the WAV and JSON readers. Inputs are either
// built from scratch or made by damaging a well-formed seed, so both the early refusals and the
// deeper parsing paths are reached. Each test draws from its own generator with a constant seed,
// so adding or reordering draws changes every later input of that test.
constexpr int kFuzzInputs = 100000;

using Bytes = std::vector<uint8_t>;

// Flips, overwrites, inserts, removes or truncates a few bytes; sometimes writes a random
// 32-bit value, so that size fields take extreme values.
Bytes mutate(Bytes b, std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 5);
  std::uniform_int_distribution<int> count(1, 4);
  for (int n = count(rng); n > 0; --n) {
    // Picked anew on each pass because the size may have changed; an empty buffer gives 0, where
    // only the insertion has an effect.
    std::size_t at =
        b.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, b.size() - 1)(rng);
    switch (kind(rng)) {
      case 0:
        if (!b.empty()) b[at] ^= uint8_t(1 << (rng() % 8));
        break;
      case 1:
        if (!b.empty()) b[at] = uint8_t(rng());
        break;
      case 2:
        b.insert(b.begin() + std::ptrdiff_t(at), uint8_t(rng()));
        break;
      case 3:
        if (!b.empty()) b.erase(b.begin() + std::ptrdiff_t(at));
        break;
      case 4:
        // Keeps the bytes before `at`, so a non-empty buffer loses at least its last byte.
        b.resize(at);
        break;
      default:
        if (at + 4 <= b.size()) {
          uint32_t v = uint32_t(rng());
          // Half the time the value lands in 0xFFFFFFF0 to 0xFFFFFFFF, where adding a small offset
          // in 32 bits can wrap.
          if (rng() % 2) v = 0xFFFFFFF0u | (v & 15);
          // Lowest byte first, the order of WAV size fields.
          for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = uint8_t(v >> (8 * i));
        }
    }
  }
  return b;
}

Bytes random_bytes(std::mt19937& rng, std::size_t max_len) {
  Bytes b(std::uniform_int_distribution<std::size_t>(0, max_len)(rng));
  for (uint8_t& x : b) x = uint8_t(rng());
  return b;
}

Bytes wav_seed(uint16_t format, uint16_t channels, uint16_t bits, std::size_t frames,
               std::mt19937& rng) {
  Bytes b = encode_wav(Sample("wave", "", 48000.0f, std::vector<float>(frames, 0.25f)));
  // Only the low bytes of the little-endian format, channel count and bit depth are patched; the
  // sizes stay as encoded, so `frames` counts the mono frames written, not those a reader finds
  // afterwards.
  b[20] = uint8_t(format);
  b[22] = uint8_t(channels);
  b[34] = uint8_t(bits);
  // A chunk of odd size before the data, to walk past a pad byte.
  Bytes list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 1, 2, 3, 0};
  // Offset 36 is where the chunk after a 16-byte format chunk begins.
  if (rng() % 2) b.insert(b.begin() + 36, list.begin(), list.end());
  return b;
}

TEST(WavFuzz, RandomAndMutatedInputsAgreeAndStayInBounds) {
  std::mt19937 rng(20261213);
  // Braces evaluate their elements left to right, which keeps the draws from `rng` in a fixed
  // order.
  const std::vector<Bytes> seeds = {
      wav_seed(1, 1, 16, 8, rng), wav_seed(1, 2, 24, 6, rng), wav_seed(3, 3, 32, 12, rng),
      wav_seed(1, 1, 16, 0, rng), wav_seed(3, 1, 32, 5, rng),
  };
  int decoded = 0;
  for (int i = 0; i < kFuzzInputs; ++i) {
    Bytes input;
    if (i % 4 == 0) {
      input = random_bytes(rng, 96);
      // Half of the long enough random inputs get valid tags, with the size between them left
      // random, to get past the signature check.
      if (input.size() >= 12 && rng() % 2) {
        std::copy_n("RIFF", 4, input.begin());
        std::copy_n("WAVE", 4, input.begin() + 8);
      }
    } else {
      input = mutate(seeds[std::size_t(i) % seeds.size()], rng);
    }
    std::shared_ptr<const Sample> s = decode_wav(input);
    std::optional<std::pair<uint64_t, float>> m = measure_wav(input);
    // Measuring must accept exactly the inputs that decoding accepts, and report the same length
    // and rate.
    ASSERT_EQ(s != nullptr, m.has_value()) << "input " << i;
    if (s) {
      ++decoded;
      ASSERT_EQ(s->frames.size(), m->first) << "input " << i;
      ASSERT_EQ(s->rate, m->second) << "input " << i;
      for (float f : s->frames) ASSERT_TRUE(std::isfinite(f)) << "input " << i;
    }
  }
  // The mutations must leave enough files intact to exercise decoding.
  EXPECT_GT(decoded, kFuzzInputs / 20);
}

TEST(JsonRead, RandomAndMutatedInputsNeverCrash) {
  std::mt19937 rng(4932);
  const std::vector<std::string> seeds = {
      R"({"name":"Kick","color":{"r":1,"g":2,"b":3},"freq":18400.0,"osc":[{"wave":"Sin",)"
      R"("sample":null},{"Osc":[2,"Exp"]}],"x":[-1,1e400,"\u00e9\ud83d\ude00",true,false]})",
      R"([[[[{"a":[{"b":{}}]}]]]])",
      "{\"s\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\xC3\xA9\"}",
  };
  // Drawn byte by byte, so UTF-8 sequences get split and control or invalid bytes turn up
  // anywhere.
  const std::string alphabet = "{}[]:,\"\\ -+.eE0123456789tfnulrsa\x01\xC3\xA9\xFF\xED";
  int read = 0;
  for (int i = 0; i < kFuzzInputs; ++i) {
    std::string text;
    if (i % 3 == 0) {
      std::size_t len = std::uniform_int_distribution<std::size_t>(0, 48)(rng);
      for (std::size_t k = 0; k < len; ++k) text += alphabet[rng() % alphabet.size()];
    } else {
      const std::string& seed = seeds[std::size_t(i) % seeds.size()];
      Bytes b = mutate(Bytes(seed.begin(), seed.end()), rng);
      text.assign(b.begin(), b.end());
    }
    // Fresh for each input, so a message left from an earlier refusal can't satisfy the check
    // below.
    std::string error;
    std::optional<JsonValue> doc = read_json(text, &error);
    if (doc) {
      ++read;
    } else {
      ASSERT_FALSE(error.empty()) << "input " << i;
    }
  }
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace dobrix
