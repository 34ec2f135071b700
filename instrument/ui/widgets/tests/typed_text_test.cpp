/*
 * Checks how a shown value becomes the text a user starts typing from, and how typed text becomes
 * a number again. Each test walks a table of literal strings through one function, with
 * std::nullopt standing for text the parser must refuse. A failing row prints its text in quotes,
 * so blanks and the empty string can be told apart.
 */
#include "instrument/ui/widgets/typed_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace dobrix::widgets::typed_text_tests {
namespace {

// In these rows the marks go only where there is a trailing plus: "- 64 +" gives "64", while "-
// 64" keeps its dash. In "- -12 +" one dash goes and the number's own stays.
TEST(ValueParse, TypeSeedDropsTheStepMarks) {
  struct Case {
    std::string shown;
    std::string seed;
  };
  const std::vector<Case> cases = {
      {"- 64 +", "64"}, {"64 +", "64"},    {"- 64", "- 64"},     {"64", "64"},
      {"  - 007 +  ", "007"}, {"- C3 +", "C3"}, {"- -12 +", "-12"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(type_seed(c.shown), c.seed) << '"' << c.shown << '"';
}

TEST(ValueParse, Integers) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::string text;
    std::optional<std::int32_t> value;
  };
  // Notes count twelve to the octave from C-2 at 0, so C3 is (3 + 2) * 12 = 60. C0 is the pan
  // centre, 0, and not the note 24. L2147483648 is refused although -2147483648 itself parses.
  const std::vector<Case> cases = {
      // Pan.
      {"L20", -20},
      {"r7", 7},
      {"C0", 0},
      {"c000", 0},
      {"L", std::nullopt},
      {"L2147483648", std::nullopt},
      {"R2147483647", 2147483647},
      {"L-5", std::nullopt},
      // Notes, after the centre.
      {"c3", 60},
      {"C-2", 0},
      {"C#3", 61},
      {"C", std::nullopt},
      // Numbers.
      {"440 Hz", 440},
      {"440hzHZ", 440},
      {"\xC2\xB1" "12", 12},
      {"\xC2\xB1" "00", 0},
      {" -5 ", -5},
      {"+5", 5},
      {"-2147483648", kMin},
      {"2147483648", std::nullopt},
      {"---", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"1.5", std::nullopt},
      {"12a", std::nullopt},
      {"+-3", std::nullopt},
      {"Hz", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_i32(c.text), c.value) << '"' << c.text << '"';
}

TEST(ValueParse, Floats) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    std::string text;
    std::optional<float> value;
  };
  // Overflow gives infinity and underflow zero, yet nan is refused. Infinity equals itself, so
  // EXPECT_EQ works on those rows too.
  const std::vector<Case> cases = {
      {"440 Hz", 440.0f},
      {"440hz", 440.0f},
      {" 632.5 ", 632.5f},
      {"1e3", 1000.0f},
      {"+1e3", 1000.0f},
      {"-0.5", -0.5f},
      {".5", 0.5f},
      {"1e50", kInf},
      {"-1e400", -kInf},
      {"1e-50", 0.0f},
      {"inf", kInf},
      {"INF", kInf},
      {"+Infinity", kInf},
      {"-inf", -kInf},
      {"hz", std::nullopt},
      {"", std::nullopt},
      {"nan", std::nullopt},
      {"-NaN", std::nullopt},
      {"0x1p3", std::nullopt},
      {"+-1", std::nullopt},
      {"++1", std::nullopt},
      {"+", std::nullopt},
      {"1e", std::nullopt},
      {"1,5", std::nullopt},
      {"440 Hzx", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_f32(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace dobrix::widgets::typed_text_tests
