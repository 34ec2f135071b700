/*
 * Checks the path between the plain numbers a host sends and the fields of a Patch: write_plain
 * turns a double into a field, and read_plain turns the field back into a double. The tables
 * concentrate on input outside the normal range, where integers round and saturate, list choices
 * past the end leave the field alone, and cutoffs are clamped. Further tests look at the fields
 * directly, send each key's limits there and back, and require that none of this allocates. Each
 * test builds its own Patch.
 */
#include "instrument/ui/param/plain_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "instrument/ui/param/saturate.h"
#include "testing/alloc_counter.h"

namespace dobrix {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// In C++, casting a double that does not fit the integer type is undefined, so these helpers must
// give a fixed answer for every input. They cut towards zero, stop at the limits of the type and
// turn NaN into 0. The index version also turns negative input into 0.
TEST(ParamKey, SaturatingConversionsAreDefinedForEveryInput) {
  struct Case {
    double in;
    int32_t i32;
    uint64_t index;
  };
  // The rows around 2147483647 and -2147483648 sit on either side of the int32 limits, and 1.9e19
  // is just above the largest uint64.
  const std::vector<Case> cases = {
      {2.9, 2, 2},
      {-2.9, -2, 0},
      {1e12, INT32_MAX, 1000000000000},
      {-1e12, INT32_MIN, 0},
      {kInf, INT32_MAX, UINT64_MAX},
      {-kInf, INT32_MIN, 0},
      {kNan, 0, 0},
      {2147483647.0, INT32_MAX, 2147483647},
      {2147483648.0, INT32_MAX, 2147483648},
      {-2147483648.0, INT32_MIN, 0},
      {-2147483649.0, INT32_MIN, 0},
      {1.9e19, INT32_MAX, UINT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(saturate_i32(c.in), c.i32) << c.in;
    EXPECT_EQ(saturate_index(c.in), c.index) << c.in;
  }
}

TEST(ParamKey, WritePlainThenReadPlainEdgeCases) {
  // A case without a write value only reads, which tests how an existing field is reported. The
  // prepare step puts a recognisable value in place first, so "stays" can be told from "reset to
  // the default".
  struct Case {
    std::string what;
    ParamKey key;
    std::function<void(Patch&)> prepare;  // may be empty
    std::optional<double> write;
    double read;
  };
  using K = ParamKey;
  // List values are rounded before the range check, so 8.4 becomes 8. A chain reads as the stored
  // filter index plus one, with 0 for none: writing 5 is limited to 4, stores filter 3 and reads
  // 4. An FM source reads as 1 + 2 * oscillator, plus 1 for Exp, so osc(2, Exp) is 1 + 4 + 1 = 6.
  const std::vector<Case> cases = {
      {"2.5 rounds away from zero", K::amp_attack(0), {}, 2.5, 3},
      {"-2.5 rounds away from zero", K::osc_semi(1, 2), {}, -2.5, -3},
      {"a level is stored unclamped", K::level(0), {}, 300, 300},
      {"an integer field saturates high", K::mod_amount(2, 31), {}, 1e12, INT32_MAX},
      {"an integer field saturates low", K::filter_pan(5, 3), {}, -kInf, INT32_MIN},
      {"NaN writes 0 to an integer field", K::sound_macro(3, 7), {}, kNan, 0},
      {"a wave past the last stays", K::osc_wave(0, 1),
       [](Patch& k) { k.sounds[0].osc[1].wave = Wave::Tri; }, 9, 3},
      {"a negative wave is Sin", K::osc_wave(0, 1),
       [](Patch& k) { k.sounds[0].osc[1].wave = Wave::Tri; }, -1, 0},
      {"a wave of 8.4 is Phx", K::osc_wave(0, 1), {}, 8.4, 8},
      {"a filter kind past the last stays", K::filter_kind(1, 0),
       [](Patch& k) { k.sounds[1].filters[0].kind = FilterKind::Bp12; }, 12, 4},
      {"an LFO shape past the last stays", K::lfo_shape(2, 3),
       [](Patch& k) { k.sounds[2].lfo[3].shape = LfoShape::Sh; }, 7, 5},
      {"an FM source past the menu stays", K::fm_source(0, 0, 1),
       [](Patch& k) { k.sounds[0].fm[0].slots[1].source = FmSource::osc(1, FmLaw::Exp); }, 9, 4},
      {"FmTz 0.49 is off", K::fm_tz(0, 0), [](Patch& k) { k.sounds[0].fm[0].through_zero = true; },
       0.49, 0},
      {"FmTz 0.5 is on", K::fm_tz(0, 0), {}, 0.5, 1},
      {"chain 5 chains filter 3", K::filter_chain(0, 0), {}, 5, 4},
      {"chain 0 removes the chain", K::filter_chain(0, 0),
       [](Patch& k) { k.sounds[0].filters[0].chain = 2; }, 0, 0},
      {"chain 300 chains filter 3", K::filter_chain(0, 1), {}, 300, 4},
      {"chain NaN removes the chain", K::filter_chain(0, 1),
       [](Patch& k) { k.sounds[0].filters[1].chain = 0; }, kNan, 0},
      {"chain -3 removes the chain", K::filter_chain(0, 1),
       [](Patch& k) { k.sounds[0].filters[1].chain = 0; }, -3, 0},
      {"cutoff 25000 stores 20000", K::filter_freq(0, 2), {}, 25000, 20000},
      {"cutoff 3 stores 20", K::filter_freq(0, 2), {}, 3, 20},
      {"cutoff keeps fractions", K::filter_freq(0, 2), {}, 440.25, 440.25},
      {"a cutoff of 18400 reads 18400", K::filter_freq(0, 0), {}, std::nullopt, 18400},
      {"FM source osc 2 Exp reads 6", K::fm_source(1, 3, 2),
       [](Patch& k) { k.sounds[1].fm[3].slots[2].source = FmSource::osc(2, FmLaw::Exp); },
       std::nullopt, 6},
      {"FM source Off reads 0", K::fm_source(1, 3, 2), {}, std::nullopt, 0},
      {"kit macro past 15 reads 0", K::global_macro(16), {}, 50, 0},
      {"sound macro past 7 reads 0", K::sound_macro(2, 8), {}, 50, 0},
  };
  for (const Case& c : cases) {
    Patch kit;
    // Calling an empty std::function throws, hence the test before the call.
    if (c.prepare) c.prepare(kit);
    if (c.write) write_plain(kit, c.key, *c.write);
    EXPECT_EQ(read_plain(kit, c.key), c.read) << c.what;
  }
}

// Looks at the fields themselves. A write and a read that both used the same wrong field would
// still agree with each other, and the table above would not notice.
TEST(ParamKey, WritePlainSetsTheRecordValue) {
  Patch kit;
  write_plain(kit, ParamKey::osc_wave(3, 2), 8.4);
  EXPECT_EQ(kit.sounds[3].osc[2].wave, Wave::Phx);
  write_plain(kit, ParamKey::fm_source(4, 1, 2), 6);
  EXPECT_EQ(kit.sounds[4].fm[1].slots[2].source, FmSource::osc(2, FmLaw::Exp));
  write_plain(kit, ParamKey::filter_chain(5, 3), 5);
  EXPECT_EQ(kit.sounds[5].filters[3].chain, std::optional<uint8_t>(3));
  write_plain(kit, ParamKey::global_macro(9), 77);
  EXPECT_EQ(kit.macros[9].value, 77);
  write_plain(kit, ParamKey::sound_macro(1, 6), 66);
  EXPECT_EQ(kit.sounds[1].macros[6].value, 66);
  write_plain(kit, ParamKey::mix_send(2, 3, 1), 12);
  EXPECT_EQ(kit.sounds[2].mix[3].send[1], 12);
  write_plain(kit, ParamKey::fm_amount(2, 3, 1), 13);
  EXPECT_EQ(kit.sounds[2].fm[3].slots[1].amount, 13);
}

TEST(ParamKey, MacroIndexPastTheMacrosWritesNothing) {
  Patch kit;
  write_plain(kit, ParamKey::global_macro(16), 50);
  write_plain(kit, ParamKey::global_macro(255), 50);
  write_plain(kit, ParamKey::sound_macro(2, 8), 50);
  // Comparing the whole patch also catches a write that lands in some other field.
  EXPECT_EQ(kit, Patch());
}

// The kit clamp that callers run afterwards deals with a NaN cutoff, not the write.
TEST(ParamKey, NanCutoffPassesTheWriteClamp) {
  Patch kit;
  write_plain(kit, ParamKey::filter_freq(0, 1), kNan);
  // NaN is unequal even to itself, so EXPECT_EQ could not check this.
  EXPECT_TRUE(std::isnan(kit.sounds[0].filters[1].freq_hz));
}

// The index of a source is calculated, while the menu is a list; this keeps the two in step in
// both directions.
TEST(ParamKey, FmSourceArithmeticAgreesWithTheMenu) {
  auto menu = FmSource::menu();
  for (std::size_t i = 0; i < menu.size(); ++i) {
    EXPECT_EQ(fm_source_index(menu[i]), i) << i;
    Patch kit;
    // Starts from the last menu entry, 1 + 2 * 3 + 1 = 8, so a write that did nothing would show
    // up at every index before it.
    kit.sounds[0].fm[0].slots[0].source = FmSource::osc(3, FmLaw::Exp);
    write_plain(kit, ParamKey::fm_source(0, 0, 0), double(i));
    EXPECT_EQ(kit.sounds[0].fm[0].slots[0].source, menu[i]) << i;
  }
  // An Off source with stale payload is still Off; an oscillator past the four is not listed.
  EXPECT_EQ(fm_source_index({FmSource::Kind::Off, 3, FmLaw::Exp}), 0u);
  EXPECT_EQ(fm_source_index(FmSource::osc(4, FmLaw::Linear)), 0u);
}

TEST(ParamKey, EveryKeyRoundTripsItsMinMaxAndMidpoint) {
  for (ParamKey key : ParamKey::all()) {
    ParamSpec spec = key.spec();
    // The midpoint is rounded because integer fields cannot hold a half: 0 to 127 gives 63.5,
    // which becomes 64.
    for (double v : {spec.min, spec.max, std::round((spec.min + spec.max) / 2)}) {
      Patch kit;
      write_plain(kit, key, v);
      EXPECT_EQ(read_plain(kit, key), v) << key.debug_text();
    }
  }
}

TEST(ParamKey, PureOperationsAllocateNothing) {
  Patch kit;
  std::size_t allocations;
  // Collects the results so that the calls in the loop have a visible use.
  double sum = 0;
  {
    // The counter lives in an inner block and its count is copied out before the expectations, so
    // allocations made by the test framework are not counted.
    testing::AllocCounter counter;
    for (ParamKey key : ParamKey::all()) {
      sum += key.id();
      ParamSpec spec = key.spec();
      double v = read_plain(kit, key);
      write_plain(kit, key, spec.max);
      write_plain(kit, key, v);
      sum += v;
    }
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_GT(sum, 0);
}

}  // namespace
}  // namespace dobrix
