#include "instrument/core/lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/core/denormal_guard.h"
#include "instrument/core/tables.h"
#include "testing/alloc_counter.h"
#include "instrument/core/tests/special_floats.h"

namespace dobrix {
namespace {

using testing::kNan;

Lfo make_lfo(LfoShape shape, int32_t rate = 64) {
  Lfo l;
  l.shape = shape;
  l.rate = rate;
  return l;
}

TEST(Lfo, SquareWithResetStartsHighAndDrawsHold) {
  varne::DenormalGuard ftz;
  Lfo lfo = make_lfo(LfoShape::Sqr);
  LfoState st;
  st.phase = 0.7f;  // left running by an earlier note
  st.fresh = false;
  st.restart(lfo, 12345u, 2);
  EXPECT_EQ(st.phase, 0.0f);
  EXPECT_TRUE(st.fresh);
  EXPECT_EQ(st.seed.state, 0xA5A51234u ^ (12345u + 2u));

  Rng expected = st.seed;
  const float hold = expected.next_bipolar();
  EXPECT_EQ(st.step(lfo, {}, 48000.0f, 120.0f), 1.0f);
  EXPECT_EQ(st.hold, hold);
  EXPECT_EQ(st.seed, expected);
  EXPECT_FALSE(st.fresh);

  // Without reset the phase runs on; the seed is still mixed, and 0 becomes 1.
  Lfo free_running = lfo;
  free_running.reset = false;
  LfoState other;
  other.phase = 0.7f;
  other.fresh = false;
  other.seed.state = 7u + 3u;
  other.restart(free_running, 7u, 3);
  EXPECT_EQ(other.phase, 0.7f);
  EXPECT_FALSE(other.fresh);
  EXPECT_EQ(other.seed.state, 1u);
}

TEST(Lfo, ShapesReadThePhaseBeforeTheStep) {
  varne::DenormalGuard ftz;
  const float sr = 48000.0f;
  struct Case {
    LfoShape shape;
    float phase;
    float expected;
  };
  const Case cases[] = {
      {LfoShape::Sin, 0.25f, 1.0f},  {LfoShape::Sqr, 0.49f, 1.0f},  {LfoShape::Sqr, 0.5f, -1.0f},
      {LfoShape::Ramp, 0.25f, 0.5f}, {LfoShape::Saw, 0.25f, -0.5f}, {LfoShape::Tri, 0.5f, 1.0f},
      {LfoShape::Tri, 0.0f, -1.0f},  {LfoShape::Tri, 0.75f, 0.0f},
  };
  for (const Case& c : cases) {
    LfoState st;
    st.phase = c.phase;
    st.fresh = false;
    EXPECT_NEAR(st.step(make_lfo(c.shape), {}, sr, 120.0f), c.expected, 1e-6f)
        << int(c.shape) << " at " << c.phase;
    EXPECT_NEAR(st.phase, c.phase + rate_hz_lut()[64] / sr, 1e-7f);
  }

  // Sg moves from its origin towards hold along the new phase.
  LfoState sg;
  sg.phase = 0.5f;
  sg.origin = 0.0f;
  sg.hold = 1.0f;
  sg.fresh = false;
  float v = sg.step(make_lfo(LfoShape::Sg, 127), {}, sr, 120.0f);
  const float p = 0.5f + 50.0f / sr;
  EXPECT_NEAR(v, 1.0f - std::pow(0.05f, p), 1e-6f);
  EXPECT_EQ(sg.glide, v);
  EXPECT_EQ(sg.step(make_lfo(LfoShape::Sh), {}, sr, 120.0f), 1.0f);
}

TEST(Lfo, NewCycleAtWrap) {
  varne::DenormalGuard ftz;
  LfoState st;
  st.phase = 0.9999f;
  st.fresh = false;
  st.glide = 0.3f;
  const Rng before = st.seed;
  st.step(make_lfo(LfoShape::Sh, 127), {}, 48000.0f, 120.0f);
  EXPECT_LT(st.phase, 0.01f);
  EXPECT_NE(st.seed, before);
  EXPECT_EQ(st.origin, 0.3f);

  // Within a cycle nothing is drawn.
  const Rng mid = st.seed;
  st.step(make_lfo(LfoShape::Sh, 127), {}, 48000.0f, 120.0f);
  EXPECT_EQ(st.seed, mid);
}

TEST(Lfo, RatesAndTempoSync) {
  varne::DenormalGuard ftz;
  const float sr = 48000.0f;
  struct Case {
    const char* name;
    bool sync;
    Division division;
    float rate_offset;
    float tempo;
    float expected_inc;
  };
  const float f43 = 2.0f / 1.5f;
  const Case cases[] = {
      {"N1_4d at 120", true, Division::N1_4d, 0.0f, 120.0f, f43 / sr},
      {"N1_4d at 60", true, Division::N1_4d, 0.0f, 60.0f, (1.0f / 1.5f) / sr},
      {"N1_4d at 0", true, Division::N1_4d, 0.0f, 0.0f, f43 / sr},
      {"N1_4d at 1", true, Division::N1_4d, 0.0f, 1.0f, f43 / sr},
      {"N1_4d at NaN", true, Division::N1_4d, 0.0f, kNan, f43 / sr},
      {"N1_16 at 1e7", true, Division::N1_16, 0.0f, 1e7f, 0.5f},
      {"rate 127", false, Division::N1_4, 63.0f, 120.0f, 50.0f / sr},
      {"rate over 127", false, Division::N1_4, 500.0f, 120.0f, 50.0f / sr},
      {"rate below 0", false, Division::N1_4, -500.0f, 120.0f, 0.05f / sr},
      {"fractional", false, Division::N1_4, 0.5f, 120.0f,
       0.05f * std::pow(1000.0f, 64.5f / 127.0f) / sr},
  };
  for (const Case& c : cases) {
    Lfo lfo = make_lfo(LfoShape::Saw);
    lfo.sync = c.sync;
    lfo.division = c.division;
    LfoState st;
    st.phase = 0.0f;
    st.step(lfo, {c.rate_offset, 0.0f, 0.0f}, sr, c.tempo);
    EXPECT_NEAR(st.phase, c.expected_inc, 1e-6f * c.expected_inc) << c.name;
  }

  // An increment held at 0.5 alternates between two phases.
  Lfo fast = make_lfo(LfoShape::Saw);
  fast.sync = true;
  fast.division = Division::N1_16;
  LfoState st;
  for (int i = 1; i <= 4; ++i) {
    st.step(fast, {}, sr, 1e7f);
    EXPECT_EQ(st.phase, i % 2 ? 0.5f : 0.0f) << i;
  }
}

TEST(Lfo, DepthAndHumanise) {
  varne::DenormalGuard ftz;
  struct Case {
    float depth_offset;
    float factor;
  };
  const Case cases[] = {{-1.0f, 0.0f}, {3.0f, 4.0f}, {5.0f, 4.0f}, {-0.5f, 0.5f}, {-3.0f, 0.0f}};
  for (const Case& c : cases) {
    LfoState st;
    st.fresh = false;
    st.phase = 0.25f;
    EXPECT_NEAR(st.step(make_lfo(LfoShape::Sin), {0.0f, 0.0f, c.depth_offset}, 48000.0f, 120.0f),
                c.factor, 1e-6f)
        << c.depth_offset;
  }

  // The drift walk draws only with humanise above 0 (setting plus offset).
  LfoState plain;
  plain.fresh = false;
  plain.step(make_lfo(LfoShape::Sin), {0.0f, -5.0f, 0.0f}, 48000.0f, 120.0f);
  EXPECT_EQ(plain.seed.state, 0xA5A51234u);
  EXPECT_EQ(plain.drift, 0.0f);

  Lfo human = make_lfo(LfoShape::Sin);
  human.humanise = 127;
  LfoState walked;
  walked.fresh = false;
  Rng expected{0xA5A51234u};
  const float drift = (2.0f * expected.next_u() - 1.0f) * 0.01f;
  walked.step(human, {}, 48000.0f, 120.0f);
  EXPECT_EQ(walked.drift, drift);
  EXPECT_NEAR(walked.phase, rate_hz_lut()[64] * (1.0f + drift * 0.2f) / 48000.0f, 1e-9f);
}

TEST(Lfo, StepAllocatesNothing) {
  varne::DenormalGuard ftz;
  Lfo lfo = make_lfo(LfoShape::Sg);
  lfo.humanise = 30;
  LfoState st;
  testing::AllocCounter counter;
  for (int i = 0; i < 10000; ++i) st.step(lfo, {1.0f, 2.0f, 0.1f}, 48000.0f, 120.0f);
  st.restart(lfo, 99u, 1);
  EXPECT_EQ(counter.count(), 0u);
}

}  // namespace
}  // namespace dobrix
