/*
 * Checks the conversions between numbers and the text shown for them. The format tests compare
 * signed, padded, pan, note, pitch and hertz texts with exact strings, including the ends of the
 * 32-bit range. The parse tests feed spelled notes and offsets to the readers, where an empty
 * optional means the text was refused. The last loop joins the two halves by reading back what the
 * formatters write.
 */
#include "instrument/core/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "instrument/core/value_maps.h"

namespace dobrix {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// The plus-minus sign as its two UTF-8 bytes.
const std::string kPm = "\xC2\xB1";

// Octaves are floored, not truncated: fmt_pitch(-49) is -5 octaves and 11 semitones, so B in
// octave 2 - 5 = -3. The sign counts towards the width of fmt_000, so -3 gives "-03". kMin is
// included because its magnitude does not fit in int32_t.
TEST(Format, IntegerForms) {
  struct Case {
    std::string got, expected;
  };
  const std::vector<Case> cases = {
      {fmt_pm(0), kPm + "00"},
      {fmt_pm(5), "+05"},
      {fmt_pm(-12), "-12"},
      {fmt_pm(100), "+100"},
      {fmt_pm(kMin), "-2147483648"},
      {fmt_000(7), "007"},
      {fmt_000(127), "127"},
      {fmt_000(1000), "1000"},
      {fmt_000(-3), "-03"},
      {fmt_000(0), "000"},
      {fmt_000(kMin), "-2147483648"},
      {fmt_pan(0), "C00"},
      {fmt_pan(-63), "L63"},
      {fmt_pan(5), "R05"},
      {fmt_pan(kMin), "L2147483648"},
      {fmt_note(0), "C-2"},
      {fmt_note(61), "C#3"},
      {fmt_note(60), "C3"},
      {fmt_note(127), "G8"},
      {fmt_pitch(0), "C2"},
      {fmt_pitch(12), "C3"},
      {fmt_pitch(-1), "B1"},
      {fmt_pitch(-49), "B-3"},
      {fmt_pitch(-60), "C-3"},
      {fmt_pitch(kMax), "G178956972"},
      {fmt_pitch(kMin), "E-178956969"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Halves round away from zero, NaN reads 0, and values beyond 32 bits saturate. 2147483520 is the
// largest float below 2^31, so it must pass unchanged.
TEST(Format, Hertz) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float hz;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {18400.0f, "18400"},
      {440.5f, "441"},
      {-0.5f, "-1"},
      {19999.4f, "19999"},
      {0.49f, "0"},
      {nan, "0"},
      {INFINITY, "2147483647"},
      {-INFINITY, "-2147483648"},
      {3e9f, "2147483647"},
      {-3e9f, "-2147483648"},
      {2147483520.0f, "2147483520"},
  };
  for (const Case& c : cases) EXPECT_EQ(fmt_hz(c.hz), c.expected) << c.hz;
}

TEST(Format, RateHz) {
  struct Case {
    float x, expected;
  };
  // The input is held to 0..127, with NaN taken as 0. The midpoint 63.5 gives the geometric mean,
  // sqrt(0.05 × 50) = 1.58114.
  const std::vector<Case> cases = {
      {0.0f, 0.05f},   {127.0f, 50.0f}, {63.5f, 1.58114f},
      {200.0f, 50.0f}, {-5.0f, 0.05f},  {std::numeric_limits<float>::quiet_NaN(), 0.05f},
  };
  for (const Case& c : cases) EXPECT_NEAR(rate_hz(c.x), c.expected, c.expected * 1e-5f) << c.x;
  EXPECT_EQ(rate_hz(0.0f), 0.05f);
  EXPECT_EQ(rate_hz(127.0f), 50.0f);

  // At 1 the glide has covered 95% of the way, 2 + 0.95 × (4 - 2) = 3.9, and larger positions stay
  // there.
  EXPECT_EQ(sample_glide(0.0f, 2.0f, 4.0f), 2.0f);
  EXPECT_NEAR(sample_glide(1.0f, 2.0f, 4.0f), 3.9f, 1e-6f);
  EXPECT_NEAR(sample_glide(5.0f, 0.0f, 1.0f), 0.95f, 1e-6f);
}

using Opt = std::optional<int32_t>;

// A note is (octave + 2) × 12 plus its semitone, so "c#3" is 5 × 12 + 1 = 61. Flats and E# are
// refused. The wrapped case comes to 12, the same as "C-1".
TEST(Parse, Note) {
  struct Case {
    std::string text;
    Opt expected;
  };
  const std::vector<Case> cases = {
      {"  c#3 ", 61},
      {"C3", 60},
      {"C+3", 60},
      {"C03", 60},
      {"C-1", 12},
      {"C-2", 0},
      {"g8", 127},
      {"B-3", -1},
      {"E#3", {}},
      {"DB3", {}},
      {"H3", {}},
      {"C", {}},
      {"C3X", {}},
      {"", {}},
      {"  ", {}},
      {"C+", {}},
      {"C+-3", {}},
      {"C 3", {}},
      {"C2147483648", {}},
      // No range check; the arithmetic wraps in 32 bits.
      {"C2147483647", int32_t(uint32_t(2147483647u + 2u) * 12u)},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_note(c.text), c.expected) << "'" << c.text << "'";
}

// Takes either a plain offset, with the plus-minus sign before or after it, or a note name counted
// from C2.
TEST(Parse, Pitch) {
  struct Case {
    std::string text;
    Opt expected;
  };
  const std::vector<Case> cases = {
      {"C2", 0},
      {"c3", 12},
      {kPm + "5", 5},
      {"5" + kPm, 5},
      {"-7", -7},
      {"+5", 5},
      {"5", 5},
      {kPm + "00", 0},
      {" B1 ", -1},
      {kPm, {}},
      {"abc", {}},
      {"", {}},
      {"+", {}},
      {"-", {}},
      {"5 5", {}},
      {"2147483648", {}},
      {"-2147483648", kMin},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_pitch(c.text), c.expected) << "'" << c.text << "'";
  // Every offset that fmt_pm and fmt_pitch write reads back.
  for (int32_t v : {-60, -13, -1, 0, 1, 12, 60}) {
    // Zero matters here, since fmt_pm writes it with the plus-minus sign.
    EXPECT_EQ(parse_pitch(fmt_pm(v)), v) << v;
    EXPECT_EQ(parse_pitch(fmt_pitch(v)), v) << v;
  }
}

}  // namespace
}  // namespace dobrix
