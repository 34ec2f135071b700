#include "instrument/core/osc.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/voice.h"
#include "instrument/core/tests/special_floats.h"

namespace dobrix {
namespace {

constexpr ReverseClock kForward{};
using testing::kNan;

TEST(Osc, PhaseHelpers) {
  const struct {
    float v, frac, wrap;
  } cases[] = {
      {0.25f, 0.25f, 0.25f},
      {1.5f, 0.5f, 0.5f},
      {-0.25f, -0.25f, 0.75f},
      {-1.25f, -0.25f, 0.75f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frac(c.v), c.frac) << c.v;
    EXPECT_EQ(wrap(c.v), c.wrap) << c.v;
  }
  // The corrections vanish away from the edge and meet -1/+1 at it.
  EXPECT_EQ(blep(0.5f, 0.01f), 0.0f);
  EXPECT_EQ(blep(0.0f, 0.01f), -1.0f);
  EXPECT_NEAR(blep(0.999999f, 0.01f), 1.0f, 1e-3f);
  EXPECT_EQ(blamp(0.5f, 0.01f), 0.0f);
  EXPECT_FLOAT_EQ(blamp(0.0f, 0.01f), 1.0f / 3.0f);
}

TEST(Osc, SquareDutyCycle) {
  varne::DenormalGuard ftz;
  const struct { float shape, duty; } cases[] = {{0.0f, 0.05f}, {64.0f, 0.5035f}, {127.0f, 0.95f}};
  for (const auto& c : cases) {
    OscState o;
    const int n = 100000;  // ten cycles
    int high = 0;
    for (int i = 0; i < n; ++i)
      high += o.render(Wave::Sqr, nullptr, 0.0001f, c.shape, 1, kForward) > 0;
    EXPECT_NEAR(float(high) / float(n), c.duty, 0.005f) << "shape " << c.shape;
  }
}

TEST(Osc, SineAtFullShapePeaksAtExactlyOne) {
  varne::DenormalGuard ftz;
  OscState o;
  float lo = 0.0f;
  float hi = 0.0f;
  for (int i = 0; i < 1000; ++i) {
    const float y = o.render(Wave::Sin, nullptr, 0.001f, 127.0f, 1, kForward);
    lo = std::min(lo, y);
    hi = std::max(hi, y);
  }
  EXPECT_EQ(hi, 1.0f);
  EXPECT_EQ(lo, -1.0f);
}

TEST(Osc, WavesStayInRange) {
  varne::DenormalGuard ftz;
  for (Wave w : {Wave::Sin, Wave::Sqr, Wave::Saw, Wave::Tri, Wave::White}) {
    for (float shape : {0.0f, 64.0f, 127.0f}) {
      OscState o;
      o.trigger(3, w, false);
      for (int i = 0; i < 20000; ++i) {
        const float y = o.render(w, nullptr, 0.0137f, shape, 1, kForward);
        // The square's corrections may overshoot by their own height at the edges; the soft
        // clip meets 1 to within rounding.
        ASSERT_LE(std::fabs(y), w == Wave::Sqr ? 2.0f : 1.000001f)
            << "wave " << int(w) << " shape " << shape << " sample " << i;
      }
    }
  }
}

TEST(Osc, PhaseAdvancesForEveryWaveButTheStruckModels) {
  varne::DenormalGuard ftz;
  const std::vector<float> frames(10, 0.5f);
  for (int w = 0; w < kWaves; ++w) {
    const Wave wave = Wave(w);
    OscState o;
    o.render(wave, &frames, 0.1f, 0.0f, 1, kForward);
    const bool struck = wave == Wave::Phy || wave == Wave::Phx;
    EXPECT_EQ(o.phase, struck ? 0.0f : 0.1f) << "wave " << w;
  }
}

// The direct paths of the fast tick step as `render` does, to the bit: the value, the phase and
// the noise, also for increments and shapes out of range or not numbers.
TEST(Osc, DirectPathsMatchRender) {
  using testing::kInf;
  const auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
  for (Wave w : {Wave::White, Wave::Tri}) {
    for (float inc : {0.0137f, -0.31f, 0.45f, 0.0f, -0.0f, 0.7f, kInf, kNan}) {
      for (float shape : {0.0f, 64.0f, 127.0f, -3.0f, 300.0f, kNan}) {
        OscState a, b;
        a.trigger(7, w, false);
        b.trigger(7, w, false);
        for (int i = 0; i < 300; ++i) {
          const float want = a.render(w, nullptr, inc, shape, 1, kForward);
          const float got = w == Wave::White ? b.render_white(inc) : b.render_tri(inc, shape);
          // Where two NaNs meet, which one comes out depends on the operand order the
          // compiler picked, and with it the sign: a NaN need only stay a NaN.
          if (std::isnan(want)) {
            ASSERT_TRUE(std::isnan(got))
                << "wave " << int(w) << " inc " << inc << " shape " << shape << " sample " << i;
          } else {
            ASSERT_EQ(bits(got), bits(want))
                << "wave " << int(w) << " inc " << inc << " shape " << shape << " sample " << i;
          }
          ASSERT_EQ(bits(b.phase), bits(a.phase)) << int(w) << " " << inc << " " << shape;
          ASSERT_EQ(b.noise_seed, a.noise_seed);
        }
      }
    }
  }
}

TEST(Osc, SawKeepsANan) {
  OscState o;
  o.render(Wave::Saw, nullptr, kNan, 64.0f, 1, kForward);
  EXPECT_TRUE(std::isnan(o.render(Wave::Saw, nullptr, 0.01f, 64.0f, 1, kForward)));
}

TEST(Osc, WavReversedPlaysFromTheEndOnce) {
  std::vector<float> frames(1000);
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = float(i) + 1.0f;
  OscState o;
  o.trigger(1, Wave::Wav, true);
  for (int i = 999; i >= 0; --i)
    ASSERT_EQ(o.render(Wave::Wav, &frames, 0.01f, 0.0f, 1.0f, kForward), frames[std::size_t(i)])
        << i;
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(o.render(Wave::Wav, &frames, 0.01f, 0.0f, 1.0f, kForward), 0.0f);
  EXPECT_TRUE(o.wav_done);

  // Forward: interpolates, reads 0 past the last frame and plays once.
  o.trigger(1, Wave::Wav, false);
  EXPECT_EQ(o.render(Wave::Wav, &frames, 0.01f, 0.0f, 998.5f, kForward), 1.0f);
  EXPECT_EQ(o.render(Wave::Wav, &frames, 0.01f, 0.0f, 1.0f, kForward), 999.5f);
  EXPECT_EQ(o.render(Wave::Wav, &frames, 0.01f, 0.0f, 1.0f, kForward), 500.0f);
  EXPECT_EQ(o.render(Wave::Wav, &frames, 0.01f, 0.0f, 1.0f, kForward), 0.0f);
  EXPECT_TRUE(o.wav_done);

  // A bounce starts it again.
  o.bounce(1, Wave::Wav, false);
  EXPECT_EQ(o.render(Wave::Wav, &frames, 0.01f, 0.0f, 1.0f, kForward), 1.0f);
}

TEST(Osc, WavWithoutSampleIsSilent) {
  OscState o;
  EXPECT_EQ(o.render(Wave::Wav, nullptr, 0.01f, 0.0f, 1.0f, kForward), 0.0f);
  EXPECT_FALSE(o.wav_done);
  const std::vector<float> empty;
  EXPECT_EQ(o.render(Wave::Wav, &empty, 0.01f, 0.0f, 1.0f, kForward), 0.0f);
  EXPECT_TRUE(o.wav_done);
  // A position that is not a number ends the sample instead of reading out of range.
  const std::vector<float> frames(4, 1.0f);
  o.trigger(1, Wave::Wav, true);
  o.render(Wave::Wav, &frames, 0.01f, 0.0f, kNan, kForward);
  EXPECT_EQ(o.render(Wave::Wav, &frames, 0.01f, 0.0f, 1.0f, kForward), 0.0f);
  EXPECT_TRUE(o.wav_done);
}

TEST(Osc, SampleAtHalfTheRatePlaysAtHalfSpeed) {
  varne::DenormalGuard ftz;
  Sound s = Sound::blank(0);
  s.osc[0].wave = Wave::Wav;
  s.osc[0].sample =
      std::make_shared<const Sample>("s", "", 24000.0f, std::vector<float>(1000, 0.5f));
  s.mix[0].dry = 127;
  Voice v;
  v.trigger(72, s, 1, false, 1.0f);
  const ModInputs in;
  const std::array<float, kKitMacros> macros{};
  for (int n = 1; n <= 10; ++n) {
    v.tick(s, in, macros, 48000.0f, 120.0f, 0.0f);
    EXPECT_EQ(v.oscs[0].wav_pos, 0.5f * float(n));
  }
}

TEST(Osc, NoiseFollowsItsSeed) {
  for (Wave w : {Wave::White, Wave::Pink}) {
    OscState a, b, c;
    a.trigger(77, w, false);
    b.trigger(77, w, false);
    c.trigger(78, w, false);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
      const float ya = a.render(w, nullptr, 0.01f, 0.0f, 1, kForward);
      ASSERT_EQ(ya, b.render(w, nullptr, 0.01f, 0.0f, 1, kForward)) << int(w) << " " << i;
      differs |= ya != c.render(w, nullptr, 0.01f, 0.0f, 1, kForward);
    }
    EXPECT_TRUE(differs) << int(w);
  }
}

TEST(Osc, TriggerAndBounce) {
  OscState o;
  o.phase = 0.3f;
  o.wav_pos = 5.0f;
  o.trigger(0, Wave::Sin, true);
  EXPECT_EQ(o.phase, 0.0f);
  EXPECT_EQ(o.wav_pos, 0.0f);
  EXPECT_TRUE(o.wav_backwards && o.wav_from_end);
  EXPECT_EQ(o.noise_seed, 0x12345678u ^ 0xA5A5A5A5u);
  // The struck models are struck only when theirs is the wave.
  EXPECT_EQ(o.phy.excite, 0.0f);
  o.trigger(0, Wave::Phy, false);
  EXPECT_EQ(o.phy.excite, 1.0f);

  // A bounce leaves phase and noise running.
  o.phase = 0.4f;
  const uint32_t noise = o.noise_seed;
  o.bounce(9, Wave::Saw, false);
  EXPECT_EQ(o.phase, 0.4f);
  EXPECT_EQ(o.noise_seed, noise);
  o.bounce(9, Wave::Phx, false);
  EXPECT_EQ(o.phx.strike_amp, 1.0f);
  EXPECT_EQ(o.phx.age, 0u);
}

}  // namespace
}  // namespace dobrix
