#include "instrument/core/voice_steps.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/tests/special_floats.h"

namespace dobrix {
namespace {

using testing::kInf;
using testing::kNan;

uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }

// Each lane of `lanes` against `scalar` over `values`, turned through the lanes so that
// neighbours take other branches.
template <class Lanes, class Scalar>
void expect_lanes_equal_scalar(const std::vector<float>& values, Lanes lanes, Scalar scalar,
                               const char* what) {
  int differ = 0;
  for (std::size_t start = 0; start < values.size(); ++start) {
    alignas(16) float in[4];
    alignas(16) float out[4];
    for (std::size_t j = 0; j < 4; ++j) in[j] = values[(start + 5 * j) % values.size()];
    _mm_store_ps(out, lanes(_mm_load_ps(in)));
    for (std::size_t j = 0; j < 4; ++j) {
      const float want = scalar(in[j]);
      if (bits(out[j]) != bits(want) && differ++ < 3)
        ADD_FAILURE() << what << "(" << in[j] << "): lane " << out[j] << ", scalar " << want;
    }
  }
}

void in_both_modes(void (*check)()) {
  check();
  varne::DenormalGuard flush;
  check();
}

// Pitches in semitones: zeros, subnormals, where exp2 over- and underflows, NaN and infinities,
// and the engine's range with fractions of a cent.
const std::vector<float> kPitches = {
    0.0f,    -0.0f,   FLT_TRUE_MIN, -FLT_TRUE_MIN, 1e-39f, -1e-39f,  FLT_MIN, 21.0f,    -21.0f,
    12.0f,   -12.0f,  60.0f,        -60.0f,        67.3f,  -88.25f,  0.01f,   -0.007f,  1e-7f,
    1600.0f, -1900.0f, 1e30f,       -1e30f,        kNan,   -kNan,    kInf,    -kInf,    33.333f,
    -47.5f,  5.0f,    7.0001f,      -0.49999997f,  19.99f, FLT_MAX, -FLT_MAX, 1.5e-5f, 100.0f};

// `base_incs` gives `base_inc`'s bits lane by lane, for rates and instability factors of every
// kind, with and without flush-to-zero.
TEST(VoiceSteps, BaseIncrementsInLanesEqualScalar) {
  in_both_modes([] {
    for (float inst : {1.0f, 0.97f, 1.0312f, 0.0f, -0.0f, 1e-39f, kNan})
      for (float sr : {48000.0f, 44100.0f, 192000.0f, 1.0f, 0.0f, kInf}) {
        expect_lanes_equal_scalar(
            kPitches, [&](__m128 p) { return vstep::base_incs(p, inst, sr); },
            [&](float p) { return vstep::base_inc(p, inst, sr); }, "base_incs");
      }
  });
}

// `exp2_or_ones` gives `exp2_or_one`'s bits lane by lane: 1 at either zero (and at a subnormal
// under denormals-are-zero), 2^x elsewhere, NaN and infinities included.
TEST(VoiceSteps, Exp2OrOneInLanesEqualsScalar) {
  in_both_modes([] {
    std::vector<float> xs = kPitches;
    for (float x : {0.5f, -0.5f, 127.9f, 128.0f, -149.0f, -150.0f, -126.5f, 3.0f, -1.0f})
      xs.push_back(x);
    expect_lanes_equal_scalar(
        xs, [](__m128 x) { return vstep::exp2_or_ones(x); },
        [](float x) { return vstep::exp2_or_one(x); }, "exp2_or_ones");
  });
}

// `exp2_in_32nds` gives emath::exp2's bits over a dense grid of every sign and exponent and the
// awkward values (clamp edges, subnormals, NaN, infinities), with and without flush-to-zero.
TEST(VoiceSteps, Exp2In32ndsEqualsExp2) {
  in_both_modes([] {
    int differ = 0;
    const auto check = [&differ](float x) {
      const float want = emath::exp2(x);
      const float got = vstep::exp2_in_32nds(x);
      if (bits(got) != bits(want) && differ++ < 3)
        ADD_FAILURE() << "exp2_in_32nds(" << x << "): " << got << ", exp2 " << want;
    };
    for (uint64_t b = 0; b < (uint64_t{1} << 32); b += 4093) check(std::bit_cast<float>(uint32_t(b)));
    for (float x : kPitches) check(x);
    for (float x : {160.0f, -160.0f, 159.99998f, -160.00002f, 128.0f, -149.0f, -150.0f, 1.0f / 64})
      check(x);
  });
}

// `level_gains_within` of one set gives `level_gain_within`'s bits lane by lane over its whole
// range: every float from 1 to 127 on a fine stride, both ends and their neighbours inside, with
// and without flush-to-zero.
TEST(VoiceSteps, LevelGainsInLanesEqualScalar) {
  in_both_modes([] {
    std::vector<float> levels = {1.0f, 127.0f, 64.0f, 1.5f, 126.99f, 100.0f};
    levels.push_back(std::nextafter(1.0f, 2.0f));
    levels.push_back(std::nextafter(127.0f, 0.0f));
    for (uint32_t b = bits(1.0f); b <= bits(127.0f); b += 997)
      levels.push_back(std::bit_cast<float>(b));
    expect_lanes_equal_scalar(
        levels,
        [](__m128 lv) {
          vstep::level_gains_within(&lv, 1);
          return lv;
        },
        [](float lv) { return vstep::level_gain_within(lv); }, "level_gains_within");
  });
}

// `level_gains_within` of several sets at once gives `level_gain_within`'s bits in each lane,
// for one to seventeen sets (one call takes a whole run's owed levels), with and without
// flush-to-zero.
TEST(VoiceSteps, LevelGainsInSetsEqualScalar) {
  in_both_modes([] {
    std::vector<float> levels = {1.0f, 127.0f, std::nextafter(1.0f, 2.0f),
                                 std::nextafter(127.0f, 0.0f), 64.0f};
    for (uint32_t b = bits(1.0f); b <= bits(127.0f); b += 100003)
      levels.push_back(std::bit_cast<float>(b));
    int differ = 0;
    for (std::size_t sets = 1; sets <= 17; ++sets) {
      for (std::size_t start = 0; start < levels.size(); start += 4 * sets) {
        alignas(16) float lv[4 * 17];
        for (std::size_t j = 0; j < 4 * sets; ++j) lv[j] = levels[(start + j) % levels.size()];
        vstep::level_gains_within(reinterpret_cast<__m128*>(lv), sets);
        for (std::size_t j = 0; j < 4 * sets; ++j) {
          const float in = levels[(start + j) % levels.size()];
          const float want = vstep::level_gain_within(in);
          if (bits(lv[j]) != bits(want) && differ++ < 3)
            ADD_FAILURE() << sets << " sets: level " << in << " gives " << lv[j] << ", scalar "
                          << want;
        }
      }
    }
  });
}

}  // namespace
}  // namespace dobrix
