#include "instrument/core/filter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include "framework/core/denormal_guard.h"
#include "instrument/core/dsp_util.h"
#include "instrument/core/engine_math.h"
#include "instrument/core/tests/special_floats.h"
#include "testing/alloc_counter.h"

namespace dobrix {
namespace {

using testing::kNan;

const FilterKind kAllKinds[] = {
    FilterKind::Lp24, FilterKind::Lp12, FilterKind::Hp24,   FilterKind::Hp12,
    FilterKind::Bp12, FilterKind::Nc12, FilterKind::Lpac,   FilterKind::Lpob,
    FilterKind::Lpms, FilterKind::Lppg, FilterKind::CmbPos, FilterKind::CmbNeg,
};

std::string kind_name(FilterKind k) { return "kind " + std::to_string(int(k)); }

// The signal states a reset clears, compared with those of a freshly reset filter.
bool signal_states_clear(const FilterState& f) {
  for (const Svf& s : f.svf) {
    if (s.ic1 != 0.0f || s.ic2 != 0.0f) return false;
  }
  for (float v : f.ladder) {
    if (v != 0.0f) return false;
  }
  if (f.last != 0.0f) return false;
  if (f.comb) {
    const Comb& c = *f.comb;
    if (c.pos != 0 || c.delay_set || c.lp != 0.0f || c.dc_in != 0.0f || c.dc_out != 0.0f)
      return false;
    for (float v : c.buf) {
      if (v != 0.0f) return false;
    }
  }
  return true;
}

bool fully_reset(const FilterState& f) {
  return signal_states_clear(f) && f.ms_seed.state == 0 && f.drive_state == DriveStage{};
}

TEST(Filter, SweepStaysFiniteAndBounded) {
  varne::DenormalGuard ftz;
  for (FilterKind kind : kAllKinds) {
    for (float sr : {44100.0f, 48000.0f, 96000.0f}) {
      for (float res : {0.0f, 64.0f, 127.0f}) {
        for (float drive : {0.0f, 26.0f, 127.0f}) {
          const std::string name = kind_name(kind) + " sr " + std::to_string(int(sr)) + " res " +
                                   std::to_string(int(res)) + " drive " +
                                   std::to_string(int(drive));
          FilterState f;
          f.kind = kind;
          Rng noise{12345};
          const float limit = filter_limit(kind);
          const int n = int(sr);
          bool ok = true;
          for (int i = 0; i <= n && ok; ++i) {
            // Cutoff sweeps 20 Hz to 20 kHz over the second.
            const float cutoff = 20.0f * std::pow(1000.0f, float(i) / float(n));
            const float x = i == 0 ? 1.0f : noise.next_bipolar();
            const float y = f.process(kind, x, cutoff, res, drive, sr);
            ok = std::isfinite(y) && std::fabs(y) <= limit;
            EXPECT_TRUE(ok) << name << " sample " << i << " gives " << y;
          }
          const float y = f.process(kind, kNan, 1000.0f, res, drive, sr);
          if (kind == FilterKind::Lpms) {
            // Its state update flushes the NaN away before it reaches the output: both states
            // clear, and the result is 0 unless the drive stage's followers still ring.
            EXPECT_TRUE(std::isfinite(y) && std::fabs(y) <= limit) << name;
            EXPECT_TRUE(signal_states_clear(f)) << name;
            if (drive == 0.0f) {
              EXPECT_EQ(y, 0.0f) << name;
            }
          } else {
            EXPECT_EQ(y, 0.0f) << name;
            EXPECT_TRUE(fully_reset(f)) << name;
          }
        }
      }
    }
  }
}

TEST(Filter, RatesBelowTheRangeStayFinite) {
  varne::DenormalGuard ftz;
  for (FilterKind kind : kAllKinds) {
    for (float sr : {1.0f, 10.0f, 40.0f}) {
      for (float drive : {0.0f, 127.0f}) {
        FilterState f;
        Rng noise{9};
        for (int i = 0; i < 500; ++i) {
          const float y = f.process(kind, noise.next_bipolar(), 1000.0f, 127.0f, drive, sr);
          ASSERT_TRUE(std::isfinite(y) && std::fabs(y) <= filter_limit(kind))
              << kind_name(kind) << " sr " << sr << " drive " << drive << " sample " << i;
        }
      }
    }
  }
}

TEST(Filter, DriveCharacterStageSwitchesOnAboveDrive25) {
  varne::DenormalGuard ftz;
  struct Case {
    float drive;
    bool changes;
  };
  const Case cases[] = {{0.0f, false}, {25.0f, false}, {26.0f, true}, {127.0f, true}};
  for (const Case& c : cases) {
    FilterState f;
    Rng noise{7};
    for (int i = 0; i < 1000; ++i)
      f.process(FilterKind::Lp12, noise.next_bipolar(), 2000.0f, 20.0f, c.drive, 48000.0f);
    EXPECT_EQ(f.drive_state != DriveStage{}, c.changes) << "drive " << c.drive;
  }
}

TEST(Filter, Lp24AtNoResonanceIsTwoButterworthStages) {
  varne::DenormalGuard ftz;
  const float sr = 48000.0f;
  FilterState f;
  Svf a, b;
  Rng noise{3};
  for (int i = 0; i < 2000; ++i) {
    const float x = noise.next_bipolar();
    const float y = f.process(FilterKind::Lp24, x, 3000.0f, 0.0f, 0.0f, sr);
    const float ref =
        b.process(a.process(sat(x), 3000.0f, 0.70711f, sr).low, 3000.0f, 0.70711f, sr).low;
    ASSERT_NEAR(y, ref, 1e-5f) << i;
  }
}

// Peak magnitude of the last `tail` samples of a sine through Lp12.
float lp12_gain(float freq, float sr) {
  FilterState f;
  const int n = int(sr / 2);
  const int tail = int(sr / 10);
  float peak = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float x = 0.01f * std::sin(kTwoPi * freq * float(i) / sr);
    const float y = f.process(FilterKind::Lp12, x, 1000.0f, 0.0f, 0.0f, sr);
    if (i >= n - tail) peak = std::fmax(peak, std::fabs(y));
  }
  return peak / 0.01f;
}

TEST(Filter, Lp12Response) {
  varne::DenormalGuard ftz;
  const float pass_db = 20.0f * std::log10(lp12_gain(100.0f, 48000.0f));
  const float stop_db = 20.0f * std::log10(lp12_gain(10000.0f, 48000.0f));
  EXPECT_LT(std::fabs(pass_db), 1.0f);
  EXPECT_LT(stop_db, -30.0f);
}

TEST(Filter, CombSizingAndDelayGlide) {
  varne::DenormalGuard ftz;
  struct Size {
    float sr;
    std::size_t len;
  };
  const Size sizes[] = {{48000.0f, 2408}, {44100.0f, 2213},
                        {96000.0f, 4808}, {1.0f, 64},
                        {1e9f, 32768},    {kNan, 2408},
                        {-5.0f, 64},      {std::numeric_limits<float>::infinity(), 2408}};
  for (const Size& s : sizes) EXPECT_EQ(comb_length(s.sr), s.len) << s.sr;

  // A rate within 1 Hz keeps the buffer and its contents.
  Comb c;
  c.prepare(48000.0f);
  c.buf[5] = 0.5f;
  c.prepare(47999.5f);
  EXPECT_EQ(c.buf[5], 0.5f);
  EXPECT_EQ(c.rate, 48000.0f);
  c.prepare(44100.0f);
  EXPECT_EQ(c.buf.size(), 2213u);
  EXPECT_EQ(c.buf[5], 0.0f);

  FilterState f;
  f.process(FilterKind::CmbPos, 0.0f, 100.0f, 64.0f, 0.0f, 48000.0f);
  ASSERT_TRUE(f.comb);
  EXPECT_EQ(f.comb->buf.size(), 2408u);
  EXPECT_EQ(f.comb->delay, 480.0f);
  for (int i = 1; i <= 240; ++i) {
    f.process(FilterKind::CmbPos, 0.0f, 200.0f, 64.0f, 0.0f, 48000.0f);
    EXPECT_EQ(f.comb->delay, 480.0f - float(i)) << i;
  }
  f.process(FilterKind::CmbPos, 0.0f, 200.0f, 64.0f, 0.0f, 48000.0f);
  EXPECT_EQ(f.comb->delay, 240.0f);
}

// A comb cleared after running at other rates and tunings gives a new comb's bits: nothing it
// keeps for the loop filter outlives a change of rate or tuning.
TEST(Filter, ClearedCombPlaysAsANewOne) {
  varne::DenormalGuard ftz;
  struct Run {
    float sr, freq;
  };
  // Tunings below 2250 Hz hold the loop's cutoff at 9 kHz, those above move it.
  const struct {
    Run before, after;
    bool negative;
  } cases[] = {{{48000.0f, 300.0f}, {44100.0f, 300.0f}, false},
               {{44100.0f, 300.0f}, {44100.5f, 300.0f}, true},
               {{48000.0f, 4000.0f}, {48000.0f, 300.0f}, false},
               {{48000.0f, 300.0f}, {48000.0f, 5000.0f}, true},
               {{96000.0f, 3000.0f}, {48000.0f, 3000.0f}, false},
               {{20000.0f, 300.0f}, {48000.0f, 300.0f}, true}};
  for (const auto& c : cases) {
    Comb used;
    Rng noise{9};
    for (int i = 0; i < 2000; ++i)
      used.process(c.negative, noise.next_bipolar(), c.before.freq, 100.0f, c.before.sr);
    used.clear();
    Comb fresh;
    for (int i = 0; i < 2000; ++i) {
      const float x = noise.next_bipolar();
      // The tuning glides up and down through the range around the case's own.
      const float freq = c.after.freq * (1.0f + 0.5f * std::sin(float(i) * 0.003f));
      ASSERT_EQ(std::bit_cast<uint32_t>(used.process(c.negative, x, freq, 100.0f, c.after.sr)),
                std::bit_cast<uint32_t>(fresh.process(c.negative, x, freq, 100.0f, c.after.sr)))
          << c.before.sr << " Hz, " << c.before.freq << " to " << c.after.sr << " Hz, "
          << c.after.freq << " sample " << i;
    }
  }
}

// A comb keeps its tuning range, its loop's response at the fundamental and the feedback gain of
// its resonance only while their inputs hold to the bit: it gives the bits of a comb that works
// them out afresh on every step, through steady and moving tunings, returns to an earlier
// tuning, changes of rate, resonances that hold or move across 80 and values at the edges (both
// combs, with and without flush-to-zero).
TEST(Filter, CombKeepsItsTuningOnlyForTheSameBits) {
  const float inf = std::numeric_limits<float>::infinity();
  const float sub = std::numeric_limits<float>::denorm_min();
  // Runs of one tuning and rate, some after a clear (which sets the delay at once) or with the
  // other sign; 2250 Hz is where the loop's cutoff leaves 9 kHz. A clear and a doubled rate give
  // the same fundamental at another rate, a clear and the negative comb at twice the tuning the
  // same fundamental of the other sign, and a rate within 1 Hz keeps the buffer with a new top
  // of the range.
  const struct {
    float freq, sr;
    int steps;
    bool clear = false;
    bool other_sign = false;
  } runs[] = {{300.0f, 48000.0f, 400},      {301.0f, 48000.0f, 3},    {300.0f, 48000.0f, 50},
              {300.0f, 96000.0f, 400, true}, {300.0f, 48000.0f, 200, true},
              {300.0f, 48000.0f, 50, false, true}, {150.0f, 48000.0f, 200},
              {300.0f, 48000.0f, 400, true, true}, {300.0f, 48000.0f, 50},
              {2250.0f, 48000.0f, 20},      {2249.99f, 48000.0f, 20}, {9000.0f, 48000.0f, 20},
              {300.0f, 44100.0f, 30},      {300.0f, 48000.0f, 30},   {0.0f, 48000.0f, 10},
              {-0.0f, 48000.0f, 10},       {sub, 48000.0f, 10},      {-300.0f, 48000.0f, 10},
              {1e30f, 48000.0f, 10},       {inf, 48010.0f, 10},      {inf, 48010.5f, 10},
              {300.0f, 96000.0f, 600},     {40.0f, 96000.0f, 600},   {kNan, 48000.0f, 10},
              {300.0f, 48000.0f, 10}};
  // Resonances that move on every step: up to 80 (which alone sets the gain) and above, zeros of
  // both signs, beyond the range and not a number.
  const float moving_res[] = {40.0f, 40.0f, 80.0f,  80.00001f, 100.0f, 40.0f, -0.0f,
                              0.0f,  -5.0f, 127.0f, 200.0f,    kNan,   40.0f, 79.99999f};
  const auto check = [&](bool negative, float steady_res, bool flushing) {
    Comb kept;
    Comb fresh;
    Rng noise{5};
    int step = 0;
    for (const auto& run : runs) {
      if (run.clear) {
        kept.clear();
        fresh.clear();
      }
      for (int i = 0; i < run.steps; ++i, ++step) {
        // A moving tuning every other step of a run's first half (not after a clear: it holds
        // for the run), so that both the kept and the new values are used.
        const bool moving = !run.clear && i % 2 == 1 && i < run.steps / 2;
        const float freq = moving ? run.freq * 1.001f : run.freq;
        const bool sign = negative != run.other_sign;
        const float x = noise.next_bipolar();
        const float res = std::isnan(steady_res)
                              ? moving_res[std::size_t(step) % std::size(moving_res)]
                              : steady_res;
        fresh.tune_set = false;
        fresh.range_len = 0;
        fresh.low_gain_res = ~std::bit_cast<uint32_t>(res);
        const float a = kept.process(sign, x, freq, res, run.sr);
        const float b = fresh.process(sign, x, freq, res, run.sr);
        ASSERT_EQ(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b))
            << (sign ? "negative" : "positive") << " res " << res << " freq " << freq << " at "
            << run.sr << " Hz, step " << step << (flushing ? " (flushing)" : "");
        ASSERT_EQ(std::bit_cast<uint32_t>(kept.delay), std::bit_cast<uint32_t>(fresh.delay))
            << "freq " << freq << " at " << run.sr << " Hz, step " << step;
      }
    }
    EXPECT_EQ(kept.buf, fresh.buf);
  };
  for (bool negative : {false, true}) {
    // NaN: the resonances that move.
    for (float res : {40.0f, 100.0f, kNan}) {
      check(negative, res, false);
      varne::DenormalGuard ftz;
      check(negative, res, true);
    }
  }
}

// Output of a comb tuned to 480 samples for an impulse; the sign of the largest value in a
// window around each multiple of the delay.
std::vector<float> echo_signs(FilterKind kind, int echoes) {
  FilterState f;
  std::vector<float> out;
  for (int i = 0; i <= 480 * echoes + 20; ++i)
    out.push_back(f.process(kind, i == 0 ? 1.0f : 0.0f, 100.0f, 100.0f, 0.0f, 48000.0f));
  std::vector<float> signs;
  for (int e = 1; e <= echoes; ++e) {
    float best = 0.0f;
    for (int i = 480 * e - 10; i <= 480 * e + 10; ++i)
      if (std::fabs(out[std::size_t(i)]) > std::fabs(best)) best = out[std::size_t(i)];
    signs.push_back(best > 0.0f ? 1.0f : -1.0f);
  }
  return signs;
}

TEST(Filter, CombEchoes) {
  varne::DenormalGuard ftz;
  EXPECT_EQ(echo_signs(FilterKind::CmbPos, 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(echo_signs(FilterKind::CmbNeg, 4), (std::vector<float>{-1, 1, -1, 1}));

  // A loud input at full resonance stays within the soft limit.
  for (FilterKind kind : {FilterKind::CmbPos, FilterKind::CmbNeg}) {
    FilterState f;
    Rng noise{17};
    float peak = 0.0f;
    for (int i = 0; i < 48000; ++i) {
      const float x = 50.0f * noise.next_bipolar();
      peak = std::fmax(peak, std::fabs(f.process(kind, x, 100.0f, 127.0f, 127.0f, 48000.0f)));
    }
    EXPECT_LE(peak, 4.0f) << kind_name(kind);
    EXPECT_GT(peak, 2.0f) << kind_name(kind);
  }
}

TEST(Filter, KindChangeClearsState) {
  varne::DenormalGuard ftz;
  const struct {
    FilterKind from, to;
  } cases[] = {{FilterKind::Lpob, FilterKind::Lp12},
               {FilterKind::CmbPos, FilterKind::Hp24},
               {FilterKind::Lpac, FilterKind::Lppg},
               {FilterKind::Lp24, FilterKind::Lpms}};
  for (const auto& c : cases) {
    FilterState f;
    Rng noise{5};
    for (int i = 0; i < 4800; ++i)
      f.process(c.from, noise.next_bipolar(), 800.0f, 120.0f, 100.0f, 48000.0f);
    ASSERT_FALSE(signal_states_clear(f)) << kind_name(c.from);

    // The new kind starts exactly as a fresh filter would; the crackle seed is kept.
    FilterState fresh;
    fresh.seed = f.seed;
    fresh.kind = c.to;
    const uint32_t seed = f.seed;
    for (int i = 0; i < 100; ++i) {
      const float x = i == 0 ? 0.0f : noise.next_bipolar();
      ASSERT_EQ(f.process(c.to, x, 800.0f, 30.0f, 0.0f, 48000.0f),
                fresh.process(c.to, x, 800.0f, 30.0f, 0.0f, 48000.0f))
          << kind_name(c.from) << " to " << kind_name(c.to) << " sample " << i;
      if (i == 0 && c.to != FilterKind::Lpms) {
        EXPECT_TRUE(signal_states_clear(f)) << kind_name(c.from) << " to " << kind_name(c.to);
      }
    }
    EXPECT_EQ(f.seed, seed);
    EXPECT_EQ(f.kind, c.to);
  }
}

// The cached step of every kind gives the plain step's bits and states while the settings move
// (into and out of the character stage, out of range and not numbers) and the input carries
// special values.
TEST(Filter, CachedStateVariableStepsEqualThePlainOnes) {
  varne::DenormalGuard ftz;
  const float cutoffs[] = {800.0f, 800.5f, 5.0f, 30000.0f, kNan, testing::kInf, 12000.0f, 15.0f};
  const float resonances[] = {0.0f, 12.0f, 127.0f, -0.0f, 300.0f, kNan, 64.0f};
  const float drives[] = {0.0f, 25.0f, 26.0f, 127.0f, kNan, -4.0f, 25.4f};
  const float specials[] = {kNan, testing::kInf, -testing::kInf, 1e30f, -0.0f, 0.0f, 1e-30f};
  const float rates[] = {48000.0f, 96000.0f};
  for (FilterKind kind : kAllKinds) {
    FilterState plain;
    FilterState cached;
    // Starting from another kind, the first step resets both.
    plain.kind = cached.kind = kind == FilterKind::Lpac ? FilterKind::Lp12 : FilterKind::Lpac;
    Rng noise{3};
    for (int i = 0; i < 6000; ++i) {
      const float cutoff = cutoffs[(i / 7) % std::size(cutoffs)] + float(i % 7 / 3);
      const float res = resonances[(i / 11) % std::size(resonances)];
      const float drive = drives[(i / 29) % std::size(drives)];
      const float sr = rates[(i / 1500) % std::size(rates)];
      const float x = i % 97 < 7 ? specials[i % 97] : noise.next_bipolar();
      const float a = plain.process(kind, x, cutoff, res, drive, sr);
      const float b = cached.process_cached(kind, x, cutoff, res, drive, sr);
      ASSERT_EQ(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b))
          << kind_name(kind) << " sample " << i;
      ASSERT_TRUE(plain.svf == cached.svf && plain.ladder == cached.ladder &&
                  std::bit_cast<uint32_t>(plain.last) == std::bit_cast<uint32_t>(cached.last) &&
                  plain.drive_state == cached.drive_state)
          << kind_name(kind) << " sample " << i;
    }
  }
}

// A step taken apart (`begin_cached`, the character stage's calls, `finish`) gives the bits of
// `process_cached`, every kind, with the kind changing now and then, through the drive
// thresholds, with and without denormals flushed.
TEST(Filter, StepTakenApartEqualsTheCachedStep) {
  const float cutoffs[] = {800.0f, 800.5f, 5.0f, 30000.0f, kNan, testing::kInf, 12000.0f, 15.0f};
  const float resonances[] = {0.0f, 12.0f, 127.0f, -0.0f, 300.0f, kNan, 64.0f};
  const float drives[] = {0.0f, 25.0f, 26.0f, 127.0f, kNan, -4.0f, 25.4f, 30.0f, 60.0f, 90.0f};
  const float specials[] = {kNan, testing::kInf, -testing::kInf, 1e30f, -0.0f, 0.0f, 1e-30f};
  for (const bool flushed : {false, true}) {
    std::optional<varne::DenormalGuard> ftz;
    if (flushed) ftz.emplace();
    FilterState whole;
    FilterState apart;
    Rng noise{5};
    for (int i = 0; i < 60000; ++i) {
      const FilterKind kind = kAllKinds[(i / 2500) % std::size(kAllKinds)];
      const float cutoff = cutoffs[(i / 7) % std::size(cutoffs)] + float(i % 7 / 3);
      const float res = resonances[(i / 11) % std::size(resonances)];
      const float drive = drives[(i / 29) % std::size(drives)] + float(i % 5) * 0.01f;
      const float sr = (i / 1500) % 2 ? 96000.0f : 48000.0f;
      const float x = i % 97 < 7 ? specials[i % 97] : 2.0f * noise.next_bipolar();
      const float want = whole.process_cached(kind, x, cutoff, res, drive, sr);
      FilterState::Pending p{};
      float got;
      if (apart.begin_cached(kind, x, cutoff, res, drive, sr, p)) {
        const float c1 =
            apart.drive_state.process(p.y1, p.xd, p.n, p.k, p.cutoff, p.rate, apart.seed);
        const float c2 = p.twice ? apart.drive_state.process(p.y2, p.xd, p.n, p.k, p.cutoff, p.rate,
                                                             apart.seed, true)
                                 : 0.0f;
        got = apart.finish(p, c1, c2);
      } else {
        got = p.y1;
      }
      ASSERT_EQ(std::bit_cast<uint32_t>(want), std::bit_cast<uint32_t>(got))
          << kind_name(kind) << " sample " << i << " flushed " << flushed;
      ASSERT_TRUE(whole.svf == apart.svf && whole.ladder == apart.ladder &&
                  whole.drive_state == apart.drive_state && whole.seed == apart.seed)
          << kind_name(kind) << " sample " << i << " flushed " << flushed;
    }
  }
}

// The output bits of every kind, pinned, while the cutoff rises, the resonance grows and the
// drive falls through the crackle, sub-octave and character thresholds, at two rates: a faster
// step must keep every bit.
TEST(Filter, OutputBitsArePinned) {
  varne::DenormalGuard ftz;
  const struct {
    FilterKind kind;
    uint64_t sum;
  } cases[] = {
      {FilterKind::Lp24, 0xaf0f84ef6e9c7c27ull},   {FilterKind::Lp12, 0x62df95def09d0501ull},
      {FilterKind::Hp24, 0x80e61af0d164ab69ull},   {FilterKind::Hp12, 0xc2bfd8fa269aab45ull},
      {FilterKind::Bp12, 0x2dec340e80ba37d2ull},   {FilterKind::Nc12, 0x6553e4e8cba98e5cull},
      {FilterKind::Lpac, 0x669097a76033af99ull},   {FilterKind::Lpob, 0x1176202a881ab2f2ull},
      {FilterKind::Lpms, 0xd8f5e818f5d04934ull},   {FilterKind::Lppg, 0x603599313cbb751cull},
      {FilterKind::CmbPos, 0x270b610d8c329f67ull}, {FilterKind::CmbNeg, 0x1d983b6d9abb8a76ull}};
  for (const auto& c : cases) {
    FilterState f;
    Rng noise{7};
    uint64_t sum = 14695981039346656037ull;
    for (int i = 0; i < 24000; ++i) {
      const float t = float(i) / 24000.0f;
      const float cutoff = 60.0f * emath::exp2(8.0f * t);
      const float sr = i < 16000 ? 48000.0f : 96000.0f;
      const float x = 2.0f * noise.next_bipolar() + emath::sin(0.02f * float(i));
      const float y = f.process(c.kind, x, cutoff, 127.0f * t, 127.0f * (1.0f - t), sr);
      sum = (sum ^ std::bit_cast<uint32_t>(y)) * 1099511628211ull;
    }
    EXPECT_EQ(sum, c.sum) << kind_name(c.kind);
  }
}

TEST(Filter, LpobSelfOscillatesWithinLimit) {
  varne::DenormalGuard ftz;
  FilterState f;
  float peak = 0.0f;
  float tail_peak = 0.0f;
  const int n = 48000;
  for (int i = 0; i < n; ++i) {
    const float y =
        f.process(FilterKind::Lpob, i == 0 ? 1.0f : 0.0f, 500.0f, 127.0f, 0.0f, 48000.0f);
    peak = std::fmax(peak, std::fabs(y));
    if (i >= n - 4800) tail_peak = std::fmax(tail_peak, std::fabs(y));
  }
  EXPECT_LE(peak, 12.0f);
  EXPECT_GT(tail_peak, 0.05f);
}

TEST(Filter, ProcessingAllocatesNothingOnceSized) {
  varne::DenormalGuard ftz;
  FilterState f;
  f.process(FilterKind::CmbNeg, 0.0f, 300.0f, 64.0f, 0.0f, 48000.0f);  // sizes the comb
  Rng noise{11};
  testing::AllocCounter counter;
  for (FilterKind kind : kAllKinds) {
    for (int i = 0; i < 2000; ++i)
      f.process(kind, noise.next_bipolar(), 1200.0f, 90.0f, 127.0f, 48000.0f);
  }
  f.reset();
  EXPECT_EQ(counter.count(), 0u);
}

}  // namespace
}  // namespace dobrix
