#include "instrument/core/lfo.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <bit>
#include <cstring>
#include <string>
#include <limits>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/tables.h"
#include "instrument/core/value_maps.h"
#include "testing/alloc_counter.h"
#include "instrument/core/tests/special_floats.h"

namespace dobrix {
namespace {

using testing::kNan;

// A float's bits, so that NaNs and signed zeros compare exactly.
uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }

// Flush-to-zero and denormals-are-zero on or off for its lifetime, the control word put back
// after.
class FlushMode {
 public:
  explicit FlushMode(bool flush) : saved_(_mm_getcsr()) {
    _mm_setcsr(flush ? saved_ | varne::DenormalGuard::kFlushBits
                     : saved_ & ~varne::DenormalGuard::kFlushBits);
  }
  ~FlushMode() { _mm_setcsr(saved_); }
  FlushMode(const FlushMode&) = delete;
  FlushMode& operator=(const FlushMode&) = delete;

 private:
  unsigned saved_;
};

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

// A rate setting's hertz: the table's entry at whole numbers, 0.05 1000^(x / 127) between them
// and clamped beyond them, 0.05 for a NaN; to the bit, with and without flush-to-zero.
TEST(Lfo, RateHzFollowsTheTableAndTheCurve) {
  using testing::kInf;
  std::vector<float> settings;
  for (int i = 0; i <= 20000; ++i) settings.push_back(-10.0f + 150.0f * float(i) / 20000.0f);
  for (const float x : {kInf, -kInf, 0.0f, -0.0f, 1e-40f, -1e-40f, 1e-30f, 1e30f, -1e30f,
                        std::nextafter(127.0f, 0.0f), std::nextafter(127.0f, 200.0f)})
    settings.push_back(x);
  for (const bool flush : {false, true}) {
    SCOPED_TRACE(flush ? "flushing" : "not flushing");
    const FlushMode mode(flush);
    for (std::size_t i = 0; i < 128; ++i)
      EXPECT_EQ(bits(rate_hz(float(i))), bits(rate_hz_lut()[i])) << i;
    EXPECT_EQ(bits(rate_hz(kNan)), bits(rate_hz_lut()[0]));
    EXPECT_EQ(bits(rate_hz(-kNan)), bits(rate_hz_lut()[0]));
    int differ = 0;
    for (const float x : settings) {
      const float want = 0.05f * emath::pow(1000.0f, std::clamp(x / 127.0f, 0.0f, 1.0f));
      if (bits(rate_hz(x)) != bits(want) && differ++ < 3)
        ADD_FAILURE() << "rate " << x << ": " << rate_hz(x) << ", curve " << want;
    }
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

// Four read LFOs stepped together give, step after step, the values, states and rate caches of
// their plain steps, bit for bit: side by side where they can, through the plain steps where a
// shape, sync, humanise or phase asks for them, with and without flush-to-zero.
TEST(Lfo, FourReadStepsEqualPlainSteps) {
  using testing::kInf;
  struct Case {
    const char* name;
    std::array<float, 4> phase;
    std::array<bool, 4> fresh;
    std::array<int32_t, 4> rate;
    // Offsets of step i for LFO l: entry (l + i) % 4.
    std::array<float, 4> rate_off;
    std::array<float, 4> humanise_off;
    std::array<float, 4> depth_off;
    float sr;
    LfoShape other_shape = LfoShape::Sin;  // LFO 3's shape
    bool sync = false;                     // LFO 1's sync
    int32_t humanise = 0;                  // LFO 2's setting
  };
  const float tiny = 1e-40f;  // subnormal
  const Case cases[] = {
      {"held sines", {0.1f, 0.5f, 0.9f, 0.0f}, {false, false, false, false}, {0, 64, 100, 127},
       {}, {}, {}, 48000.0f},
      {"moving rates", {0.3f, 0.7f, 0.2f, 0.6f}, {false, true, false, false}, {60, 70, 80, 90},
       {0.37f, -12.5f, 200.0f, -0.0f}, {}, {0.5f, -0.25f, 2.0f, 0.0f}, 48000.0f},
      {"wrapping and fresh", {0.9999f, 0.99999994f, 0.999f, 0.5f}, {false, false, true, true},
       {127, 127, 126, 127}, {}, {}, {}, 44100.0f},
      {"falling phases", {0.0f, 0.001f, 0.5f, -0.0f}, {false, false, false, true},
       {127, 100, 64, 127}, {0.0f, 3.0f, -1.0f, 0.0f}, {}, {}, -48000.0f},
      // Increments of -0: a phase of -0 steps to +0.
      {"rate of samples -inf", {-0.0f, 0.5f, 0.0f, 0.99f}, {false, false, false, false},
       {64, 0, 127, 64}, {}, {}, {}, -kInf},
      {"fast rate", {0.25f, 0.5f, 0.75f, 0.0f}, {false, false, false, false}, {127, 127, 127, 127},
       {}, {}, {}, 1.0f},
      {"awkward offsets", {0.2f, 0.4f, 0.6f, 0.8f}, {false, false, false, false}, {64, 64, 64, 64},
       {kNan, tiny, -tiny, kInf}, {-5.0f, kNan, -0.0f, tiny}, {kNan, -kInf, 5.0f, -0.0f},
       48000.0f},
      {"phases out of range", {kNan, 5.5f, -0.7f, 1.0f}, {false, false, false, false},
       {64, 64, 64, 64}, {}, {}, {}, 48000.0f},
      {"drifting", {0.1f, 0.2f, 0.3f, 0.4f}, {false, false, false, false}, {64, 64, 64, 64},
       {}, {0.0f, 0.0f, 3.0f, 0.0f}, {}, 48000.0f},
      {"humanised", {0.1f, 0.2f, 0.3f, 0.4f}, {false, false, false, false}, {64, 64, 64, 64},
       {}, {}, {}, 48000.0f, LfoShape::Sin, false, 20},
      {"another shape", {0.1f, 0.2f, 0.3f, 0.4f}, {false, false, false, false}, {64, 64, 64, 64},
       {1.0f, 0.0f, 0.0f, 0.0f}, {}, {}, 48000.0f, LfoShape::Sg},
      {"synced", {0.1f, 0.2f, 0.3f, 0.4f}, {false, false, false, false}, {64, 64, 64, 64}, {},
       {}, {}, 48000.0f, LfoShape::Sin, true},
  };
  for (const bool flush : {false, true}) {
    const FlushMode mode(flush);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (flush ? ", flushing" : ""));
      std::array<Lfo, 4> settings{};
      std::array<LfoState, 4> four{};
      for (std::size_t l = 0; l < 4; ++l) {
        settings[l] = make_lfo(LfoShape::Sin, c.rate[l]);
        four[l].phase = c.phase[l];
        four[l].fresh = c.fresh[l];
        four[l].glide = 0.125f * float(l);
        four[l].seed = Rng{0x1234u + uint32_t(l)};
      }
      settings[3].shape = c.other_shape;
      settings[1].sync = c.sync;
      settings[2].humanise = c.humanise;
      std::array<LfoState, 4> plain = four;
      std::array<LfoState::RateCache, 4> four_caches{}, plain_caches{};
      for (int i = 0; i < 300; ++i) {
        alignas(16) float rate_off[4], humanise_off[4], depth_off[4], out[4];
        for (std::size_t l = 0; l < 4; ++l) {
          rate_off[l] = c.rate_off[(l + std::size_t(i)) % 4];
          humanise_off[l] = c.humanise_off[(l + std::size_t(i)) % 4];
          depth_off[l] = c.depth_off[(l + std::size_t(i)) % 4];
        }
        LfoState::step_four(four, settings, rate_off, humanise_off, depth_off, c.sr, 120.0f,
                            four_caches, out);
        for (std::size_t l = 0; l < 4; ++l) {
          const float value = plain[l].step(settings[l], {rate_off[l], humanise_off[l], depth_off[l]},
                                            c.sr, 120.0f, plain_caches[l]);
          ASSERT_EQ(bits(value), bits(out[l])) << "step " << i << ", lfo " << l;
          const LfoState& p = plain[l];
          const LfoState& q = four[l];
          ASSERT_EQ(bits(p.phase), bits(q.phase)) << "step " << i << ", lfo " << l;
          ASSERT_EQ(bits(p.output), bits(q.output)) << "step " << i << ", lfo " << l;
          ASSERT_EQ(bits(p.hold), bits(q.hold)) << "step " << i << ", lfo " << l;
          ASSERT_EQ(bits(p.origin), bits(q.origin)) << "step " << i << ", lfo " << l;
          ASSERT_EQ(bits(p.glide), bits(q.glide)) << "step " << i << ", lfo " << l;
          ASSERT_EQ(bits(p.drift), bits(q.drift)) << "step " << i << ", lfo " << l;
          ASSERT_EQ(p.seed.state, q.seed.state) << "step " << i << ", lfo " << l;
          ASSERT_EQ(p.fresh, q.fresh) << "step " << i << ", lfo " << l;
          ASSERT_EQ(plain_caches[l].rate_bits, four_caches[l].rate_bits) << "lfo " << l;
          ASSERT_EQ(bits(plain_caches[l].hz), bits(four_caches[l].hz)) << "lfo " << l;
        }
      }
    }
  }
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

// Quiet steps of four LFOs at once give every state and output that as many plain steps give,
// through new cycles, fresh starts, sync and phases out of range.
TEST(Lfo, QuietRunOfFourEqualsPlainSteps) {
  varne::DenormalGuard ftz;
  struct Case {
    const char* name;
    std::array<float, 4> phase;
    std::array<bool, 4> fresh;
    std::array<int32_t, 4> rate;
    std::array<uint32_t, 4> steps;
  };
  const Case cases[] = {
      {"slow", {0.1f, 0.5f, 0.25f, 0.75f}, {false, false, false, false}, {20, 40, 64, 80}, {64, 64, 64, 64}},
      {"wrapping", {0.999f, 0.98f, 0.5f, 0.9999f}, {false, false, false, false}, {127, 126, 127, 110}, {300, 300, 300, 300}},
      {"fresh", {0.0f, 0.3f, 0.0f, 0.6f}, {true, false, true, false}, {127, 64, 0, 127}, {64, 64, 64, 64}},
      {"uneven", {0.2f, 0.4f, 0.6f, 0.8f}, {false, false, false, false}, {127, 127, 127, 127}, {70, 3, 0, 64}},
      {"out of range", {kNan, 5.5f, -0.25f, 0.5f}, {false, false, false, false}, {64, 64, 64, 127}, {64, 64, 64, 64}},
      {"rising from the edges", {-0.0f, 0.0f, 0.49f, 0.999f}, {false, false, false, false}, {0, 1, 127, 127}, {900, 900, 900, 900}},
      {"at one", {1.0f, 0.5f, 0.99999994f, 0.0f}, {false, false, false, false}, {64, 64, 127, 127}, {200, 200, 200, 200}},
  };
  const LfoShape shapes[4] = {LfoShape::Sin, LfoShape::Sh, LfoShape::Tri, LfoShape::Sqr};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<Lfo, 4> settings{};
    std::array<LfoState, 4> quiet{};
    for (std::size_t l = 0; l < 4; ++l) {
      settings[l] = make_lfo(shapes[l], c.rate[l]);
      settings[l].sync = l == 2;
      quiet[l].phase = c.phase[l];
      quiet[l].fresh = c.fresh[l];
      quiet[l].seed = Rng{0x1234u + uint32_t(l)};
    }
    std::array<LfoState, 4> plain = quiet;
    std::array<LfoState::RateCache, 4> caches{};
    LfoState::QuietIncs incs;
    LfoState::run_quiet(quiet, settings, c.steps, 48000.0f, 120.0f, caches, incs);
    for (std::size_t l = 0; l < 4; ++l) {
      for (uint32_t i = 0; i < c.steps[l]; ++i) plain[l].step(settings[l], {}, 48000.0f, 120.0f);
      // Bit for bit, NaN phases included.
      const LfoState& p = plain[l];
      const LfoState& q = quiet[l];
      EXPECT_EQ(bits(p.phase), bits(q.phase)) << "lfo " << l;
      EXPECT_EQ(bits(p.hold), bits(q.hold)) << "lfo " << l;
      EXPECT_EQ(bits(p.origin), bits(q.origin)) << "lfo " << l;
      EXPECT_EQ(bits(p.output), bits(q.output)) << "lfo " << l;
      EXPECT_EQ(p.seed.state, q.seed.state) << "lfo " << l;
      EXPECT_EQ(p.fresh, q.fresh) << "lfo " << l;
    }
  }
}

// `steps[l]` plain steps of each LFO of `plains` give the phases, outputs and seeds that a
// quiet run left in `quiet`, bit for bit.
void expect_plain_steps_give(const std::array<LfoState, 4>& quiet, std::array<LfoState, 4>& plains,
                             const std::array<Lfo, 4>& settings,
                             const std::array<uint32_t, 4>& steps, float sr, float tempo) {
  for (std::size_t l = 0; l < 4; ++l) {
    LfoState& plain = plains[l];
    for (uint32_t i = 0; i < steps[l]; ++i) plain.step(settings[l], {}, sr, tempo);
    EXPECT_EQ(std::memcmp(&plain.phase, &quiet[l].phase, sizeof(float)), 0) << "lfo " << l;
    EXPECT_EQ(std::memcmp(&plain.output, &quiet[l].output, sizeof(float)), 0) << "lfo " << l;
    EXPECT_EQ(plain.seed.state, quiet[l].seed.state) << "lfo " << l;
  }
}

// Quiet runs that keep one set of held increments follow every input those depend on: a run
// after a change of rate, sync, division, sample rate or tempo steps as plain steps with the new
// inputs do, and a run with the inputs back as they were steps with the old ones again.
TEST(Lfo, QuietRunsFollowTheInputsOfTheirIncrements) {
  varne::DenormalGuard ftz;
  struct Run {
    const char* name;
    std::size_t lfo;  // the LFO whose settings move
    int32_t rate;
    bool sync;
    Division division;
    float sr;
    float tempo;
  };
  const Run runs[] = {
      {"first", 0, 64, false, Division::N1_4, 48000.0f, 120.0f},
      {"same again", 0, 64, false, Division::N1_4, 48000.0f, 120.0f},
      {"rate", 1, 100, false, Division::N1_4, 48000.0f, 120.0f},
      {"sync", 2, 64, true, Division::N1_4, 48000.0f, 120.0f},
      {"division", 2, 64, true, Division::N1_8, 48000.0f, 120.0f},
      {"tempo", 2, 64, true, Division::N1_8, 48000.0f, 96.0f},
      {"sample rate", 3, 64, false, Division::N1_4, 44100.0f, 96.0f},
      {"stopped clock", 2, 64, true, Division::N1_8, 44100.0f, 0.0f},
      {"back", 1, 64, false, Division::N1_4, 48000.0f, 120.0f},
  };
  // Sines that share their phases until their rates part, and one that never does.
  const LfoShape shapes[4] = {LfoShape::Sin, LfoShape::Sin, LfoShape::Saw, LfoShape::Sin};
  std::array<Lfo, 4> settings{};
  std::array<LfoState, 4> quiet{};
  for (std::size_t l = 0; l < 4; ++l) {
    settings[l] = make_lfo(shapes[l]);
    quiet[l].seed = Rng{0x77u + uint32_t(l)};
  }
  std::array<LfoState, 4> plain = quiet;
  std::array<LfoState::RateCache, 4> caches{};
  LfoState::QuietIncs incs;
  const std::array<uint32_t, 4> steps{37, 37, 37, 37};
  for (const Run& r : runs) {
    SCOPED_TRACE(r.name);
    Lfo& moved = settings[r.lfo];
    moved.rate = r.rate;
    moved.sync = r.sync;
    moved.division = r.division;
    LfoState::run_quiet(quiet, settings, steps, r.sr, r.tempo, caches, incs);
    expect_plain_steps_give(quiet, plain, settings, steps, r.sr, r.tempo);
  }
}

// Saw LFOs of `rates` and the phase each moves by in one step from 0 at 48 kHz and 120 BPM.
void saws_and_steps(const std::array<int32_t, 4>& rates, std::array<Lfo, 4>& settings,
                    std::array<float, 4>& inc) {
  for (std::size_t l = 0; l < 4; ++l) {
    settings[l] = make_lfo(LfoShape::Saw, rates[l]);
    LfoState probe;
    probe.fresh = false;
    probe.step(settings[l], {}, 48000.0f, 120.0f);
    inc[l] = probe.phase;
  }
}

// A phase that the sum of a step carries to exactly 1 starts a new cycle there, in quiet runs
// as in plain steps: phases one increment below 1, give or take a few units in the last place.
TEST(Lfo, QuietRunLandingOnOneWraps) {
  varne::DenormalGuard ftz;
  const std::array<int32_t, 4> rates{127, 100, 64, 20};
  std::array<Lfo, 4> settings{};
  std::array<float, 4> inc{};
  saws_and_steps(rates, settings, inc);
  for (int k = -4; k <= 4; ++k) {
    std::array<LfoState, 4> quiet{};
    for (std::size_t l = 0; l < 4; ++l) {
      float start = 1.0f - inc[l];
      for (int j = 0; j < std::abs(k); ++j) start = std::nextafter(start, k < 0 ? 0.0f : 1.0f);
      // Two steps before the landing one, so that the runs start inside [0, 1).
      quiet[l].phase = start - 2.0f * inc[l];
      quiet[l].fresh = false;
    }
    std::array<LfoState, 4> plain = quiet;
    std::array<LfoState::RateCache, 4> caches{};
    LfoState::QuietIncs incs;
    const std::array<uint32_t, 4> steps{5, 5, 5, 5};
    LfoState::run_quiet(quiet, settings, steps, 48000.0f, 120.0f, caches, incs);
    SCOPED_TRACE(k);
    expect_plain_steps_give(quiet, plain, settings, steps, 48000.0f, 120.0f);
  }
}

// Quiet runs take rising steps in groups and check only the last sum of each: a sum that
// lands exactly on 1 at any step of a group, the last one included, must still start a new
// cycle there. Each lane starts from a phase whose chain of sums lands on 1 after `land` steps.
TEST(Lfo, QuietRunLandingOnOneAtAnyStepOfAGroupWraps) {
  varne::DenormalGuard ftz;
  const std::array<int32_t, 4> rates{127, 100, 64, 90};
  std::array<Lfo, 4> settings{};
  std::array<float, 4> inc{};
  saws_and_steps(rates, settings, inc);
  // A start below 1 - land * inc whose `land`th sum is exactly 1, the sums before it below 1.
  const auto landing_start = [](float d, uint32_t land) {
    // Rising from half a step below, where the sums stay below 1 one step longer.
    float x = std::max(0.0f, 1.0f - (float(land) + 0.5f) * d);
    for (int tries = 0; tries < 4000000; ++tries, x = std::nextafter(x, 1.0f)) {
      float p = x;
      uint32_t k = 0;
      while (k < land && p + d < 1.0f) {
        p += d;
        ++k;
      }
      if (k == land - 1 && p + d == 1.0f) return x;
    }
    return -1.0f;
  };
  for (const uint32_t land : {1u, 3u, 4u, 7u, 8u, 9u, 16u, 17u}) {
    for (const uint32_t extra : {0u, 2u}) {
      std::array<LfoState, 4> quiet{};
      for (std::size_t l = 0; l < 4; ++l) {
        quiet[l].phase = landing_start(inc[l], land);
        ASSERT_GE(quiet[l].phase, 0.0f) << land << " " << l;
        quiet[l].fresh = false;
      }
      std::array<LfoState, 4> plain = quiet;
      std::array<LfoState::RateCache, 4> caches{};
      LfoState::QuietIncs incs;
      const std::array<uint32_t, 4> steps{land + extra, land + extra, land + extra, land + extra};
      LfoState::run_quiet(quiet, settings, steps, 48000.0f, 120.0f, caches, incs);
      SCOPED_TRACE(std::to_string(land) + "+" + std::to_string(extra));
      expect_plain_steps_give(quiet, plain, settings, steps, 48000.0f, 120.0f);
    }
  }
}

}  // namespace
}  // namespace dobrix
