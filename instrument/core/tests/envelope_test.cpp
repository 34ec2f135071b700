/*
 * Drives an envelope state sample by sample and pins its stages, levels and lengths to fixed
 * numbers, mostly at 48 kHz with times of 1 ms. A test opens a state or sets its stage directly,
 * advances it, and in several cases ends the note through release or gate_rule to see which stage
 * follows. Reversed envelopes use the same stages in other roles: Release or Decay is the rise and
 * Attack the fall. One test runs three ways of stepping side by side and compares their results
 * bit for bit.
 */
#include "instrument/core/envelope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "framework/core/denormal_guard.h"
#include "testing/alloc_counter.h"

namespace dobrix {
namespace {

// Advances until `done` holds; returns the 1-based sample on which it first did, 0 if never.
template <typename Done>
int run_until(EnvState& e, const EnvParams& p, float sr, int limit, Done done) {
  // The state moves before it is tested, so a condition that already holds on entry is not noticed
  // until after one step. A result of 0 fails the check of each caller here, because they expect
  // 49 or 45 or a count above a positive bound.
  for (int n = 1; n <= limit; ++n) {
    e.advance(p, sr);
    if (done(e)) return n;
  }
  return 0;
}

TEST(Envelope, AttackLengthInSinglePrecision) {
  varne::DenormalGuard ftz;
  // 1 ms at 48 kHz: the f32 steps of 1/48 sum to just under 1 after 48 samples.
  const struct {
    // At 44.1 kHz the step is 1/44.1: 44 samples reach about 0.998 and the 45th crosses 1. At 48
    // kHz rounding costs one sample more than the 48 that exact arithmetic would need.
    float sr;
    int sample;
  } cases[] = {{48000.0f, 49}, {44100.0f, 45}};
  for (const auto& c : cases) {
    EnvState e;
    e.open(false, 127);
    int n = run_until(e, {0, 0, 127, 0}, c.sr, 200, [](auto& s) { return s.stage != 1; });
    EXPECT_EQ(n, c.sample) << c.sr;
    // The comparison is exact because the attack must end on 1 itself, not on the sum that
    // overshot it.
    EXPECT_EQ(e.level, 1.0f);
    EXPECT_EQ(e.stage, EnvState::Decay);
  }
}

TEST(Envelope, ReleaseExponentialThenLinear) {
  varne::DenormalGuard ftz;
  EnvState e;
  e.level = 1.0f;
  e.stage = EnvState::Release;
  int last_above = 0;
  int idle = 0;
  float prev = 1.0f;
  // Stops at the first Idle sample. If Idle is not reached within 400 samples, idle stays 0 and
  // the check below fails.
  for (int n = 1; n <= 400 && idle == 0; ++n) {
    float out = e.advance({0, 0, 0, 0}, 48000.0f);
    if (n == 1) {
      EXPECT_FLOAT_EQ(out, 1.0f - 1.0f / 48.0f);
    }
    EXPECT_LE(out, prev) << n;
    prev = out;
    if (e.level > 0.001f) last_above = n;
    if (e.stage == EnvState::Idle) idle = n;
  }
  // Each sample multiplies the level by 47/48. After 328 samples that gives about 0.001002, still
  // above 0.001, and the next one falls to about 0.00098. The last samples up to 338 are the
  // linear tail, which lets the level reach exactly 0 where a pure exponential would only approach
  // it.
  EXPECT_EQ(last_above, 328);
  EXPECT_EQ(idle, 338);
  EXPECT_EQ(e.level, 0.0f);
}

TEST(Envelope, NoSustainEndsAfterDecay) {
  varne::DenormalGuard ftz;
  EnvState e;
  e.open(false, 0);
  int n = run_until(e, {0, 0, 0, 0}, 48000.0f, 1000, [](auto& s) { return s.stage == 0; });
  // The attack alone takes 49 samples at this rate, so a larger count shows that a decay ran
  // before the end.
  EXPECT_GT(n, 49);
  EXPECT_EQ(e.level, 0.0f);

  // A note off 10 samples into the attack switches to decay, not release.
  EnvState held;
  held.open(false, 0);
  // Ten steps of 1/48 bring the level to about 0.21. The level matters: the table in the next test
  // has a note off at 0.0005 without sustain, and there the attack simply goes on.
  for (int i = 0; i < 10; ++i) held.advance({0, 0, 0, 0}, 48000.0f);
  held.release(0);
  EXPECT_EQ(held.stage, EnvState::Decay);
  // With a sustain the same note off releases.
  EnvState sustained;
  sustained.open(false, 64);
  for (int i = 0; i < 10; ++i) sustained.advance({0, 0, 64, 0}, 48000.0f);
  sustained.release(64);
  EXPECT_EQ(sustained.stage, EnvState::Release);
}

TEST(Envelope, GateRuleAndReleaseRules) {
  varne::DenormalGuard ftz;
  // The first four fields set up the state and the sustain passed to release; after_release is the
  // stage expected right after that call, before any advance.
  struct Case {
    bool reversed;
    uint8_t stage;
    int32_t sustain;
    float level;
    uint8_t after_release;
  };
  const Case cases[] = {
      {false, EnvState::Attack, 64, 0.5f, EnvState::Release},
      {false, EnvState::Decay, 64, 0.7f, EnvState::Decay},  // runs on into the gate rule
      {false, EnvState::Sustain, 64, 0.5f, EnvState::Release},
      {false, EnvState::Attack, 0, 0.0005f, EnvState::Attack},
      {false, EnvState::Idle, 64, 0.0f, EnvState::Idle},
      {true, EnvState::Decay, 0, 0.3f, EnvState::Attack},
      {true, EnvState::Sustain, 64, 0.5f, EnvState::Attack},
      {true, EnvState::Release, 64, 0.1f, EnvState::Attack},
      {true, EnvState::Idle, 64, 0.0f, EnvState::Idle},
  };
  for (const Case& c : cases) {
    // The initialiser order is level, stage, reversed, which differs from the order in Case.
    EnvState e{c.level, c.stage, c.reversed};
    e.release(c.sustain);
    EXPECT_EQ(e.stage, c.after_release)
        << "reversed " << c.reversed << " stage " << int(c.stage) << " sustain " << c.sustain;
  }

  EnvState fwd{0.5f, EnvState::Sustain, false};
  // The same state serves both calls, so the open gate must leave Sustain untouched for the closed
  // gate to have something to end.
  fwd.gate_rule(true);
  EXPECT_EQ(fwd.stage, EnvState::Sustain);
  fwd.gate_rule(false);
  EXPECT_EQ(fwd.stage, EnvState::Release);
  EnvState rev{0.5f, EnvState::Sustain, true};
  rev.gate_rule(false);
  EXPECT_EQ(rev.stage, EnvState::Attack);
}

TEST(Envelope, ReversedWithSustain) {
  varne::DenormalGuard ftz;
  const float sr = 48000.0f;
  const EnvParams p{0, 0, 64, 0};
  EnvState e;
  e.open(true, 64);
  // The reversed envelope enters at Release and rises from 0.0008 instead of 0.
  EXPECT_EQ(e.stage, EnvState::Release);
  EXPECT_EQ(e.level, 0.0008f);

  float prev = e.level;
  int hold = 0;
  for (int n = 1; n <= 1000 && hold == 0; ++n) {
    float out = e.advance(p, sr);
    EXPECT_GE(out, prev) << n;
    prev = out;
    if (e.stage == EnvState::Sustain) hold = n;
  }
  EXPECT_EQ(hold, 306);
  // Exact equality shows that the rise is cut to the sustain level on the sample that enters
  // Sustain, and the next advance shows that the level then holds.
  EXPECT_EQ(e.level, 64.0f / 127.0f);
  EXPECT_EQ(e.advance(p, sr), 64.0f / 127.0f);

  // Gate falls: down over the attack time, 1/(sr A) per sample.
  e.gate_rule(false);
  EXPECT_EQ(e.stage, EnvState::Attack);
  // Repeats the envelope's own float subtraction in the same order, so that the outputs can be
  // compared exactly. From 64/127, about 0.504, 24 steps of 1/48 leave about 0.004; the 25th would
  // go below zero and is expected as 0. The loop has no sample limit and relies on the envelope
  // reaching Idle.
  const float step = 1.0f / (sr * 0.001f);
  float level = e.level;
  while (e.stage != EnvState::Idle) {
    float out = e.advance(p, sr);
    level = level - step;
    EXPECT_EQ(out, level > 0.0f ? level : 0.0f);
  }
  EXPECT_EQ(e.level, 0.0f);
}

TEST(Envelope, ReversedWithoutSustainRisesOverDecay) {
  varne::DenormalGuard ftz;
  EnvState e;
  e.open(true, 0);
  EXPECT_EQ(e.stage, EnvState::Decay);
  EXPECT_EQ(e.level, 0.0f);
  // A stage-4 start without a sustain jumps to the rise and takes its step in the same sample.
  EnvState jumped{0.3f, EnvState::Release, true};
  // The result is one step from zero, 1/48, so the 0.3 the state started with is dropped before
  // the rise begins.
  float out = jumped.advance({0, 0, 0, 0}, 48000.0f);
  EXPECT_EQ(jumped.stage, EnvState::Decay);
  EXPECT_FLOAT_EQ(out, 1.0f / 48.0f);
  int n = run_until(e, {0, 0, 0, 0}, 48000.0f, 200, [](auto& s) { return s.stage == 1; });
  // The bound is loose: steps of 1/48 need about 48 samples, and anything up to 40 would mean the
  // rise was cut short.
  EXPECT_GT(n, 40);
  EXPECT_EQ(e.level, 1.0f);
}

TEST(Envelope, ParameterRule) {
  varne::DenormalGuard ftz;
  struct Case {
    int32_t field;
    float offset;
    int32_t expected;
  };
  // The sum is rounded, then held to 0..127: 10 - 10.5 gives -0.5 and ends at 0, and 150 ends at
  // 127. The -1e30 and NaN cases matter because converting such a float straight to an integer is
  // undefined in C++.
  const Case cases[] = {
      {10, 0.5f, 11},  {10, -0.5f, 10},  // 9.5 rounds away from zero
      {10, -10.5f, 0}, {120, 30.0f, 127},
      {0, -1e30f, 0},  {64, std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(env_param(c.field, c.offset), c.expected) << c.field << " + " << c.offset;
  }
  EXPECT_EQ(env_params(Adsr{1, 2, 3, 4}, {0.5f, 0.0f, -3.0f, 200.0f}), (EnvParams{2, 2, 0, 127}));
}

// The step from derived steps, alone and behind the step within a stage, against the plain
// step, stage by stage from levels at and around each stage's bounds, forward and reversed, at
// the rates an engine runs at (it raises any rate to at least 1).
TEST(Envelope, StepsGiveThePlainStepsBits) {
  varne::DenormalGuard ftz;
  // At a rate of 1 a time of 1 ms is far shorter than one sample, so a single step can run past a
  // whole stage; infinity takes the step to the other extreme.
  const float rates[] = {48000.0f, 44100.0f, 1.0f, 3.0f, std::numeric_limits<float>::infinity()};
  const EnvParams params[] = {{0, 36, 0, 20}, {10, 60, 127, 90}, {127, 0, 64, 0}, {5, 127, 1, 127}};
  const float levels[] = {0.0f,   -0.0f, 0.0008f,        0.00095f,
                          0.001f, 0.5f,  64.0f / 127.0f, 0.99999f,
                          1.0f,   1.5f,  -0.25f,         std::numeric_limits<float>::quiet_NaN()};
  for (float sr : rates)
    for (const EnvParams& p : params) {
      // Times and steps depend only on the parameters and the rate, so one set serves all the
      // states below and must be derived again when either changes.
      const EnvTimes times = env_times(p, sr);
      const EnvSteps steps = env_steps(times, sr);
      for (bool reversed : {false, true})
        for (uint8_t stage = 0; stage <= 5; ++stage)
          for (float level : levels) {
            EnvState plain;
            plain.level = level;
            plain.stage = stage;
            plain.reversed = reversed;
            // All three copies start from the same bits, including odd starts such as stage 5,
            // which lies beyond Release (4), or a NaN level.
            EnvState fast = plain;
            EnvState within = plain;
            // Several steps, so that stage changes are followed as well.
            for (int n = 0; n < 4; ++n) {
              // advance_within reports whether it handled the sample. When it returns false, c is
              // still unset and advance_steps does the sample instead, so a refusal must not have
              // moved the state already.
              const float a = plain.advance_times(times, sr);
              const float b = fast.advance_steps(times, steps, sr);
              float c;
              if (!within.advance_within(times, steps, c))
                c = within.advance_steps(times, steps, sr);
              // Bytes are compared because == would treat 0 and -0 as equal and NaN as different
              // from itself, and both occur among the levels.
              ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0)
                  << sr << " stage " << int(stage) << " level " << level << " step " << n;
              ASSERT_EQ(std::memcmp(&plain.level, &fast.level, sizeof(float)), 0);
              ASSERT_EQ(plain.stage, fast.stage);
              ASSERT_EQ(std::memcmp(&a, &c, sizeof a), 0)
                  << sr << " stage " << int(stage) << " level " << level << " step " << n;
              ASSERT_EQ(std::memcmp(&plain.level, &within.level, sizeof(float)), 0);
              ASSERT_EQ(plain.stage, within.stage);
            }
          }
    }
}

TEST(Envelope, AdvanceAllocatesNothing) {
  varne::DenormalGuard ftz;
  EnvState e;
  // Created before open, so that opening, stepping, the gate and the release all fall within the
  // count. The gate is held for the first 500 rounds and low for the rest.
  testing::AllocCounter counter;
  e.open(false, 64);
  for (int i = 0; i < 1000; ++i) {
    e.advance({3, 5, 64, 7}, 48000.0f);
    e.gate_rule(i < 500);
  }
  e.release(64);
  EXPECT_EQ(counter.count(), 0u);
}

}  // namespace
}  // namespace dobrix
