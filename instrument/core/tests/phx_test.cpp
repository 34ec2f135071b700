/*
 * Exercises PhxState, a struck voice that sums up to four decaying modes with noise and a click. A
 * trigger starts or clears a strike, ensure_coeffs turns the increment and shape into coefficients
 * and caches both inputs, and render renews those coefficients when needed, steps the state in
 * place and returns one sample. The ReverseClock handed to each render picks forward play or a
 * phase of reversed play. The tests read and overwrite the voice's fields directly, so they depend
 * on when render changes them as well as on its output.
 */
#include "instrument/core/phx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/dsp_util.h"

namespace dobrix {
namespace {

constexpr ReverseClock kPhxForward{};

TEST(Phx, CoefficientTable) {
  varne::DenormalGuard ftz;
  const struct {
    float shape;
    std::size_t count;
    float mode_mix, noise_mix, ring;
  } cases[] = {
      {0.0f, 2, 1.0f, 0.12f, 224.0f},
      {64.0f, 3, 0.7f, 0.67f, 188.15f},
      {127.0f, 4, 0.2f, 0.47f, 108.0f},
  };
  // Each shape starts from a new state, so no row can pass on coefficients cached by the row
  // before it.
  for (const auto& c : cases) {
    PhxState s;
    s.ensure_coeffs(0.002f, c.shape);
    EXPECT_EQ(s.count, c.count) << "shape " << c.shape;
    EXPECT_NEAR(s.mode_mix, c.mode_mix, 1e-4f) << "shape " << c.shape;
    EXPECT_NEAR(s.noise_mix, c.noise_mix, 1e-4f) << "shape " << c.shape;
    // The table gives the ring as a length, the reciprocal of the per-sample damping: 224 means
    // damp[0] is about 0.00446.
    EXPECT_NEAR(1.0f / s.modes.damp[0], c.ring, 0.01f) << "shape " << c.shape;
  }
}

TEST(Phx, UnusedModesAreCleared) {
  PhxState s;
  s.modes.re.fill(0.5f);
  s.modes.im.fill(0.5f);
  // Shape 0 uses two modes, so index 1 keeps its 0.5 while indices 2 and 3 must be wiped.
  s.ensure_coeffs(0.002f, 0.0f);
  EXPECT_EQ(s.modes.re[1], 0.5f);
  EXPECT_EQ(s.modes[2].magnitude(), 0.0f);
  EXPECT_EQ(s.modes[3].magnitude(), 0.0f);
}

TEST(Phx, FirstSampleOfANewVoiceIsSilentAndFillsTheCache) {
  varne::DenormalGuard ftz;
  PhxState s;
  EXPECT_EQ(s.render(0.01f, 64.0f, kPhxForward), 0.0f);
  EXPECT_EQ(s.cached_inc, 0.01f);
  EXPECT_EQ(s.cached_shape, 64.0f);
  EXPECT_EQ(s.count, 3u);
  // Without a trigger the age already sits at its ceiling and stays there, and the unchanged seed
  // shows that no noise was drawn.
  EXPECT_EQ(s.age, 0xFFFFFFFFu);
  EXPECT_EQ(s.seed.state, 0xFEEDBEEFu);
}

// Once the strike, the noise and the click have died, a sample is the stepped modes' sum in their
// order times the mode mix, whatever the modes past the count hold.
TEST(Phx, QuietStrikeSumsTheModesInUse) {
  varne::DenormalGuard ftz;
  Rng r{9};
  for (const float shape : {0.0f, 64.0f, 127.0f}) {
    PhxState s;
    // The cache is filled with the same increment and shape that render gets below, so no renewal
    // wipes the values planted in the modes.
    s.ensure_coeffs(0.01f, shape);
    for (int i = 0; i < 16; ++i) {
      for (std::size_t k = 0; k < PhxState::kModes; ++k) {
        s.modes.re[k] = 0.3f * r.next_bipolar();
        s.modes.im[k] = 0.3f * r.next_bipolar();
      }
      if (i % 2 == 1) s.modes.re[0] = -0.0f;
      // A NaN in an unused mode would spread into the output if render summed beyond the count.
      for (std::size_t k = s.count; k < PhxState::kModes; ++k) s.modes.re[k] = std::nanf("");
      const float out = s.render(0.01f, shape, kPhxForward);
      float sum = 0.0f;
      for (std::size_t k = 0; k < s.count; ++k) sum += s.modes.re[k];
      // The sum is taken after render because render steps the modes in place. The bytes are
      // compared, so the sign of a zero counts too.
      const float want = sat(0.0f + sum * s.mode_mix);
      ASSERT_EQ(std::memcmp(&out, &want, sizeof out), 0) << "shape " << shape << " sample " << i;
    }
  }
}

TEST(Phx, ClickStartsAboveShape78) {
  PhxState s;
  s.ensure_coeffs(0.002f, 78.0f);
  EXPECT_EQ(s.click_weight, 0.0f);
  s.ensure_coeffs(0.002f, 79.0f);
  EXPECT_GT(s.click_weight, 0.0001f);
}

TEST(Phx, ClickSoundsForAges1To1200) {
  varne::DenormalGuard ftz;
  PhxState s;
  s.trigger(11, false);
  // Leave only the click: it alone draws noise and feeds the body.
  s.strike_amp = 0.0f;
  s.noise_amp = 0.0f;
  for (uint32_t n = 1; n <= 1400; ++n) {
    // Seed and body are copied before the render, so a difference afterwards belongs to this one
    // sample.
    const uint32_t seed = s.seed.state;
    const Mode body = s.body;
    s.render(0.002f, 127.0f, kPhxForward);
    // Sample 1200 must still change both seed and body, and sample 1201 neither; the run to 1400
    // checks that the click stays off.
    const bool clicked = n <= 1200;
    ASSERT_EQ(s.seed.state != seed, clicked) << "age " << n;
    ASSERT_EQ(!(s.body == body), clicked) << "age " << n;
  }
}

TEST(Phx, AgeSaturates) {
  varne::DenormalGuard ftz;
  PhxState s;
  s.trigger(1, false);
  // The first render reaches 0xFFFFFFFF and the second must stay there; a wrapping counter would
  // read 0.
  s.age = 0xFFFFFFFEu;
  s.render(0.002f, 64.0f, kPhxForward);
  s.render(0.002f, 64.0f, kPhxForward);
  EXPECT_EQ(s.age, 0xFFFFFFFFu);
}

TEST(Phx, ShapeWobbleKeepsTheCoefficients) {
  varne::DenormalGuard ftz;
  PhxState s;
  s.trigger(1, false);
  s.render(0.003f, 64.0f, kPhxForward);
  const float g = s.modes.g[1];
  s.render(0.003f, 64.3f, kPhxForward);
  EXPECT_EQ(s.cached_shape, 64.0f);
  EXPECT_EQ(s.modes.g[1], g);
  // The move is measured from the cached 64.0, not from the last shape passed: 64.4 is only 0.1
  // from 64.3 but 0.4 from the cache, enough to renew.
  s.render(0.003f, 64.4f, kPhxForward);
  EXPECT_EQ(s.cached_shape, 64.4f);
}

TEST(Phx, ForwardStrikeIsBoundedAndDies) {
  varne::DenormalGuard ftz;
  for (float shape : {0.0f, 64.0f, 127.0f}) {
    PhxState s;
    s.trigger(2, false);
    float early = 0.0f;
    for (int n = 0; n < 96000; ++n) {
      const float y = s.render(0.005f, shape, kPhxForward);
      // Written as a true comparison so that a NaN, which compares false, fails as well.
      ASSERT_TRUE(std::fabs(y) <= 1.0f) << "shape " << shape << " n " << n;
      if (n < 2000) early = std::max(early, std::fabs(y));
    }
    EXPECT_GT(early, 0.01f) << shape;
    // Two seconds later the ring has died away.
    EXPECT_LT(std::fabs(s.render(0.005f, shape, kPhxForward)), 1e-6f) << shape;
  }
}

TEST(Phx, ReversedSustainHoldsTheFirstMagnitudes) {
  varne::DenormalGuard ftz;
  PhxState s;
  s.trigger(3, false);
  for (int n = 0; n < 300; ++n) s.render(0.004f, 64.0f, kPhxForward);
  std::vector<float> first;
  // The reference magnitudes are taken before the first holding sample, since holding must freeze
  // the ring at the level it had then.
  for (std::size_t k = 0; k < PhxState::kModes; ++k) first.push_back(s.modes[k].magnitude());
  const ReverseClock hold{ReverseClock::Holding, 0, 0};
  for (int n = 0; n < 2000; ++n) {
    s.render(0.004f, 64.0f, hold);
    for (std::size_t k = 0; k < s.count; ++k)
      ASSERT_NEAR(s.modes[k].magnitude(), first[k], first[k] * 1e-5f) << "mode " << k << " n " << n;
  }
  EXPECT_TRUE(s.latched_set);
  // Leaving the Holding phase must drop the latch.
  s.render(0.004f, 64.0f, {ReverseClock::Peaking, 100, 0});
  EXPECT_FALSE(s.latched_set);
}

TEST(Phx, ReversedTriggerSilentUntilPlaced) {
  varne::DenormalGuard ftz;
  PhxState s;
  s.trigger(3, false);
  for (int n = 0; n < 50; ++n) s.render(0.004f, 64.0f, kPhxForward);
  s.trigger(3, true);
  EXPECT_EQ(s.age, 0xFFFFFFFFu);
  for (ReverseClock::Phase p : {ReverseClock::Past, ReverseClock::Holding}) {
    for (int n = 0; n < 100; ++n)
      ASSERT_EQ(s.render(0.004f, 64.0f, {p, 0, 0}), 0.0f) << "phase " << p << " sample " << n;
  }
  for (ReverseClock::Phase p : {ReverseClock::Rising, ReverseClock::Peaking}) {
    // Each phase renders on its own copy; otherwise the ring started by Rising would still sound
    // in Peaking.
    PhxState t = s;
    EXPECT_NE(t.render(0.004f, 64.0f, {p, 500, 1000}), 0.0f) << "phase " << p;
  }
}

TEST(Phx, ReversedPeakGrowsTowardsTheStrike) {
  varne::DenormalGuard ftz;
  // A reversed run through the mirrored decay: the ring grows as the peak nears.
  PhxState s;
  s.trigger(4, true);
  float first = 0.0f;
  float last = 0.0f;
  for (uint32_t left = 4000; left > 0; --left) {
    const float y = std::fabs(s.render(0.004f, 64.0f, {ReverseClock::Peaking, left, 0}));
    ASSERT_LE(y, 1.0f);
    // Peaks over 100 samples at each end are compared, left 4000 to 3901 against 100 to 1, because
    // a single sample may fall near a zero crossing.
    if (left > 3900) first = std::max(first, y);
    if (left <= 100) last = std::max(last, y);
  }
  EXPECT_GT(last, first);
}

}  // namespace
}  // namespace dobrix
