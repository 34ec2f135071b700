/*
 * Checks range mapping, value text, unit labels, start values, smoother coefficients and the
 * default methods of a parameter set. The table-driven tests walk rows of inputs and expected
 * results and print the row's details on failure, so a new edge case is usually one more row. The
 * range constants declared first are shared between tests, and TestParams serves as the concrete
 * set where the Params defaults are exercised. The last test runs a writer thread against a reader
 * to check that values can be shared without a lock.
 */
#include "framework/params/params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "framework/params/float_param.h"
#include "framework/params/format_param_value.h"
#include "framework/params/param_range.h"
#include "framework/params/testing/test_params.h"
#include "framework/utils/panic.h"

namespace varne {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const ParamRange kLog = ParamRange::Logarithmic{20.0, 20000.0};
const ParamRange kSkewed = ParamRange::Skewed{0.0, 1.0, 2.0};
// The centre 0 lies halfway along -1..1, so both halves of the curve have equal width.
const ParamRange kSymmetric = ParamRange::SymmetricSkew{-1.0, 1.0, 2.0, 0.0};
const ParamRange kInteger = ParamRange::Integer{0, 8};
const ParamRange kEnumOne = ParamRange::Enumerated{1};
const ParamRange kReversed = ParamRange::Reversed(ParamRange::Linear{0.0, 10.0});

// `input` is a plain value when normalizing and a normalized one when denormalizing; `expected` is
// the other side.
struct RangeCase {
  const char* name;
  ParamRange range;
  double input;
  double expected;
};

// The log middle is the geometric mean of the bounds: sqrt(20 * 20000) is about 632.46. Reversing
// 0..10 twice brings 2 back to 0.2, while NaN gives 0 even when reversed.
TEST(Params, RangeNormalize) {
  const std::vector<RangeCase> cases = {
      {"log at min", kLog, 20.0, 0.0},
      {"log at max", kLog, 20000.0, 1.0},
      {"log middle", kLog, 632.455532, 0.5},
      {"log below min", kLog, 10.0, 0.0},
      {"log min not positive", ParamRange::Logarithmic{0.0, 10.0}, 5.0, 0.0},
      {"log NaN", kLog, kNaN, 0.0},
      {"skewed", kSkewed, 0.5, 0.25},
      {"symmetric centre", kSymmetric, 0.0, 0.5},
      {"symmetric above", kSymmetric, 0.5, 0.625},
      {"symmetric below", kSymmetric, -0.5, 0.375},
      {"symmetric centre outside", ParamRange::SymmetricSkew{0.0, 1.0, 2.0, -3.0}, 0.25, 0.25},
      {"linear flat", ParamRange::Linear{3.0, 3.0}, 3.0, 0.0},
      {"linear clamps", ParamRange::Linear{0.0, 10.0}, 20.0, 1.0},
      {"integer", kInteger, 2.0, 0.25},
      {"enumerated one", kEnumOne, 5.0, 0.0},
      {"enumerated", ParamRange::Enumerated{5}, 2.0, 0.5},
      {"reversed", kReversed, 2.0, 0.8},
      {"reversed NaN", kReversed, kNaN, 0.0},
      {"reversed twice", ParamRange::Reversed(kReversed), 2.0, 0.2},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.range.normalize(c.input), c.expected, 1e-9) << c.name;
  }
}

// Mirrors the normalize cases and adds rounding: 0.4375 of -8..0 is -4.5, which goes away from
// zero to -5, and 0.6 across five choices is 2.4, which goes to 2.
TEST(Params, RangeDenormalize) {
  const std::vector<RangeCase> cases = {
      {"log middle", kLog, 0.5, 632.455532},
      {"log flat", ParamRange::Logarithmic{5.0, 5.0}, 0.7, 5.0},
      {"skewed", kSkewed, 0.25, 0.5},
      {"symmetric above", kSymmetric, 0.625, 0.5},
      {"symmetric below", kSymmetric, 0.375, -0.5},
      {"symmetric centre", kSymmetric, 0.5, 0.0},
      // Floored at 0 when normalizing, clamped here: a centre past max is the plain line.
      {"symmetric centre outside", ParamRange::SymmetricSkew{0.0, 1.0, 2.0, 3.0}, 0.25, 0.25},
      {"linear NaN", ParamRange::Linear{1.0, 2.0}, kNaN, 1.0},
      {"linear clamps", ParamRange::Linear{1.0, 2.0}, 7.0, 2.0},
      {"integer", kInteger, 0.5, 4.0},
      {"integer half rounds away from zero", kInteger, 0.5625, 5.0},
      {"integer negative half", ParamRange::Integer{-8, 0}, 0.4375, -5.0},
      {"enumerated one", kEnumOne, 0.9, 0.0},
      {"enumerated", ParamRange::Enumerated{5}, 0.6, 2.0},
      {"reversed", kReversed, 0.8, 2.0},
      {"reversed twice", ParamRange::Reversed(kReversed), 0.2, 2.0},
  };
  for (const auto& c : cases) {
    // Looser than the 1e-9 used for normalizing, because the expected 632.455532 is itself cut to
    // six decimals and lies about 3e-8 below the exact result.
    EXPECT_NEAR(c.range.denormalize(c.input), c.expected, 1e-6) << c.name;
  }
}

// Exact comparison works because these bounds are returned or converted without rounding. An
// enumeration of 0 choices must give 0 as its max, not the wrapped result of 0 - 1.
TEST(Params, RangeBounds) {
  struct Case {
    const char* name;
    ParamRange range;
    double min;
    double max;
  };
  const std::vector<Case> cases = {
      {"reversed keeps inner order", kReversed, 0.0, 10.0},
      {"integer", kInteger, 0.0, 8.0},
      {"enumerated one", kEnumOne, 0.0, 0.0},
      {"enumerated none", ParamRange::Enumerated{0}, 0.0, 0.0},
      {"enumerated", ParamRange::Enumerated{4}, 0.0, 3.0},
      {"log", kLog, 20.0, 20000.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.range.min(), c.min) << c.name;
    EXPECT_EQ(c.range.max(), c.max) << c.name;
  }
}

// Equality goes by the inner range's content, so it cannot tell a deep copy from a shared one;
// comparing the addresses does.
TEST(Params, ReversedCopiesOwnItsInnerRange) {
  ParamRange copy = kReversed;
  EXPECT_EQ(copy, kReversed);
  const auto& a = std::get<ParamRange::Reversed>(copy.kind());
  const auto& b = std::get<ParamRange::Reversed>(kReversed.kind());
  EXPECT_NE(&a.inner(), &b.inner());
}

// The text depends on just these two fields and the value, so the others keep their defaults.
ParamInfo info_with(ParamUnit unit, bool stepped) {
  ParamInfo info;
  info.unit = unit;
  info.stepped = stepped;
  return info;
}

// Rows sit where the text changes: 999.6 stays in Hz because the unit is chosen before rounding, a
// NaN pan reads as centre, and 1e300 saturates at the largest 64-bit integer. 7.25 is exact in
// binary and so a true tie, which printf takes to the even digit, 7.2, whereas whole numbers take
// 2.5 to 3.
TEST(Params, FormatValue) {
  struct Case {
    ParamUnit unit;
    bool stepped;
    double value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {ParamUnit::Pan, false, 0.004, "C"},
      {ParamUnit::Pan, false, 0.25, "25R"},
      {ParamUnit::Pan, false, -1.0, "100L"},
      {ParamUnit::Pan, false, kNaN, "C"},
      {ParamUnit::Hertz, false, 999.6, "1000 Hz"},
      {ParamUnit::Hertz, false, 1000.0, "1.0 kHz"},
      {ParamUnit::Seconds, false, 0.25, "250 ms"},
      {ParamUnit::Seconds, false, 1.5, "1.50 s"},
      {ParamUnit::Percent, false, 0.5, "50%"},
      {ParamUnit::None, true, 2.5, "3"},
      {ParamUnit::None, true, -2.5, "-3"},
      {ParamUnit::None, true, kNaN, "0"},
      {ParamUnit::None, true, 1e300, "9223372036854775807"},
      {ParamUnit::None, false, 0.125, "0.12"},  // the exact binary value decides, not ties-up
      {ParamUnit::Decibels, false, -6.04, "-6.0 dB"},
      {ParamUnit::Milliseconds, true, 12.4, "12 ms"},
      {ParamUnit::Semitones, true, 7.0, "7 st"},
      {ParamUnit::Semitones, false, 7.25, "7.2 st"},
      {ParamUnit::Degrees, true, 90.0, "90\u00B0"},
  };
  for (const auto& c : cases) {
    // A scoped enum has no stream operator of its own, so the unit is printed as its number.
    EXPECT_EQ(format_param_value(info_with(c.unit, c.stepped), c.value), c.expected)
        << "unit " << int(c.unit) << " stepped " << c.stepped << " value " << c.value;
  }
}

TEST(Params, UnitLabels) {
  EXPECT_EQ(unit_label(ParamUnit::Hertz), "Hz");
  EXPECT_EQ(unit_label(ParamUnit::Degrees), "\u00B0");
  // No label must be nullopt here, not an empty string.
  EXPECT_FALSE(unit_label(ParamUnit::Pan).has_value());
  EXPECT_FALSE(unit_label(ParamUnit::None).has_value());
}

ParamInfo ranged(ParamRange range, double default_value) {
  ParamInfo info;
  info.range = std::move(range);
  info.default_value = default_value;
  return info;
}

// The start value is the default clamped into the range, or the lower bound when the default is
// not finite: infinity gives 2, not 10. With one NaN bound the other serves as both ends, so a
// default of 1 becomes 5.
TEST(Params, FloatParamStartValue) {
  struct Case {
    const char* name;
    ParamRange range;
    double default_value;
    double expected;
  };
  const std::vector<Case> cases = {
      {"in range", ParamRange::Linear{0.0, 10.0}, 4.0, 4.0},
      {"clamped", ParamRange::Linear{0.0, 10.0}, 40.0, 10.0},
      {"NaN default gives lo", ParamRange::Linear{2.0, 10.0}, kNaN, 2.0},
      {"infinite default gives lo", ParamRange::Linear{2.0, 10.0}, kInf, 2.0},
      {"bounds in either order", ParamRange::Linear{10.0, 0.0}, 40.0, 10.0},
      {"NaN bound yields", ParamRange::Linear{kNaN, 5.0}, 1.0, 5.0},
  };
  for (const auto& c : cases) {
    FloatParam p(ranged(c.range, c.default_value), SmoothingStyle::Linear, 5.0);
    EXPECT_EQ(p.plain(), c.expected) << c.name;
    // The smoother begins on the clamped value, not on the raw default.
    EXPECT_EQ(p.smoother().current, c.expected) << c.name;
    EXPECT_FALSE(p.smoother().has_target()) << c.name;
  }
  // With both bounds NaN there is nothing to clamp to, so construction throws.
  EXPECT_THROW(FloatParam(ranged(ParamRange::Linear{kNaN, kNaN}, 0.0), SmoothingStyle::None, 0.0),
               Panic);
}

TEST(Params, SmootherCoefficient) {
  struct Case {
    SmoothingStyle style;
    double time_ms;
    double rate;
    double expected;
  };
  // Rows with 0 ms expect 1 from every style, since there are no samples to divide by.
  const std::vector<Case> cases = {
      {SmoothingStyle::None, 10.0, 48000.0, 1.0},
      {SmoothingStyle::Linear, 10.0, 48000.0, 1.0 / 480.0},
      {SmoothingStyle::Exponential, 10.0, 48000.0, 1.0 - std::exp(-1.0 / 480.0)},
      {SmoothingStyle::Logarithmic, 10.0, 48000.0, 1.0 - std::exp(-1.0 / 480.0)},
      {SmoothingStyle::Linear, 0.0, 48000.0, 1.0},
      {SmoothingStyle::Exponential, 0.0, 48000.0, 1.0},
      {SmoothingStyle::Logarithmic, 0.0, 48000.0, 1.0},
      {SmoothingStyle::None, 0.0, 48000.0, 1.0},
  };
  for (const auto& c : cases) {
    Smoother s(c.style, c.time_ms, 0.0);
    // Given a target first, so that the has_target check below proves set_sample_rate dropped it.
    s.target = 3.0;
    s.set_sample_rate(c.rate);
    EXPECT_DOUBLE_EQ(s.coefficient, c.expected) << "style " << int(c.style) << " " << c.time_ms;
    EXPECT_EQ(s.sample_rate, c.rate);
    EXPECT_FALSE(s.has_target());
  }
  // The constructor already works out the coefficient at the default 44100 Hz, where 10 ms is 441
  // samples.
  Smoother fresh(SmoothingStyle::Linear, 10.0, 0.0);
  EXPECT_DOUBLE_EQ(fresh.coefficient, 1.0 / 441.0);
}

TEST(Params, SettersIgnoreUnknownIdsAndNonFiniteValuesAndClamp) {
  testing::TestParams set({testing::TestParams::linear(1, "a", 0.0, 10.0, 5.0)});
  set.set_plain(1, kNaN);
  EXPECT_EQ(set.get_plain(1), 5.0);
  set.set_plain(1, 25.0);
  EXPECT_EQ(set.get_plain(1), 10.0);
  set.set_plain(2, 3.0);
  EXPECT_FALSE(set.get_plain(2).has_value());
  EXPECT_EQ(set.set_normalized_returning_plain(1, 0.25), 2.5);
  EXPECT_EQ(set.set_normalized_returning_normalized(1, 0.5), 0.5);
  EXPECT_EQ(set.set_normalized_returning_plain(2, 0.5), 0.0);
  EXPECT_EQ(set.format_value(1, 2.5), "2.50");
  EXPECT_FALSE(set.format_value(2, 2.5).has_value());
}

TEST(Params, RestoreValuesLaterPairWinsThenSnaps) {
  testing::TestParams set({testing::TestParams::linear(1, "a", 0.0, 10.0, 5.0)});
  // Id 9 names no parameter and must not stop the pair after it from being applied.
  const std::vector<std::pair<std::uint32_t, double>> pairs = {{1, 2.0}, {9, 1.0}, {1, 7.0}};
  set.restore_values(pairs);
  EXPECT_EQ(set.get_plain(1), 7.0);
  // set_plain leaves the smoother alone, so 7 here shows that the snap ran after the last write.
  EXPECT_EQ(set.find(1)->smoother().current, 7.0);
}

// The clashing ids stand first and last with another between them, so comparing neighbours would
// not find them. The message must give the names in set order.
TEST(Params, DuplicateIdsPanicWithBothNames) {
  testing::TestParams set({testing::TestParams::linear(3, "Cutoff", 0.0, 1.0, 0.0),
                           testing::TestParams::linear(4, "Level", 0.0, 1.0, 0.0),
                           testing::TestParams::linear(3, "Drive", 0.0, 1.0, 0.0)});
  try {
    set.assert_no_id_collisions();
    // FAIL returns from the test, so an unreported collision counts as a failure.
    FAIL() << "no panic";
  } catch (const Panic& e) {
    EXPECT_STREQ(e.what(), "duplicate parameter ID 3: 'Cutoff' and 'Drive'.");
  }
  testing::TestParams unique({testing::TestParams::linear(3, "Cutoff", 0.0, 1.0, 0.0)});
  EXPECT_NO_THROW(unique.assert_no_id_collisions());
}

// Values are shared between the audio thread, the editor and the host without a lock.
TEST(Params, ValuesAreSharedBetweenThreadsWithoutRaces) {
  testing::TestParams set({testing::TestParams::linear(1, "a", 0.0, 1000.0, 0.0)});
  std::thread writer([&] {
    // Writes 0 to 999 over and over; 9999 % 1000 makes 999 the last value.
    for (int i = 0; i < 10000; ++i) set.set_plain(1, double(i % 1000));
  });
  double seen = 0.0;
  // How the threads interleave differs from run to run, so just an upper bound is checked
  // afterwards: nothing above 999 is ever written.
  for (int i = 0; i < 10000; ++i) seen = std::max(seen, set.get_plain(1).value_or(-1.0));
  // Joined first so that the final read sees the last write; destroying a thread that is still
  // joinable would terminate the program.
  writer.join();
  EXPECT_LE(seen, 999.0);
  EXPECT_EQ(set.get_plain(1), 999.0);
}

}  // namespace
}  // namespace varne
