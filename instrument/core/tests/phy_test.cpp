#include "instrument/core/phy.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/dsp_util.h"
#include "instrument/core/engine_math.h"
#include "instrument/core/tests/special_floats.h"

namespace dobrix {
namespace {

constexpr ReverseClock kPhyForward{};

// The frequency ratio of mode k to mode 0, read back from the coefficients.
float ratio(const PhyState& s, std::size_t k) {
  return std::asin(s.modes.g[k]) / std::asin(s.modes.g[0]);
}

// The modes stepped four at a time give the bits of the scalar step, for every count of modes,
// with rings clamped at the limit, inputs beyond it and values that are not numbers; the modes
// past the count (one of them not a number throughout) keep their values. The sets handed on
// hold the stepped `re` of the modes in use in their order and +0 past them. Both sizes of the
// struck models (Phx's four modes, Phy's twelve), with and without flushing.
template <std::size_t N>
void check_modes_stepped(uint32_t seed) {
  Rng r{seed};
  for (std::size_t count = 0; count <= N; ++count) {
    ModeRows<N> lanes;
    for (std::size_t k = 0; k < N; ++k) {
      lanes.re[k] = 12.0f * r.next_bipolar();
      lanes.im[k] = 12.0f * r.next_bipolar();
      lanes.g[k] = 1.2f * r.next_u();
      lanes.damp[k] = 0.5f * r.next_u();
    }
    lanes.re[count / 2] = count % 3 == 0 ? std::nanf("") : -0.0f;
    if (count < N) lanes.g[count] = std::nanf("");
    if (count > 1) lanes.im[count - 1] = 1e-39f;  // subnormal
    std::array<Mode, N> plain;
    for (std::size_t k = 0; k < N; ++k) plain[k] = lanes[k];
    for (int i = 0; i < 64; ++i) {
      const float e = i % 16 == 5 ? 1e30f : r.next_bipolar();
      std::vector<float> heard;
      step_modes(lanes, count, e, 8.0f, [&heard](__m128 re) {
        alignas(16) float set[4];
        _mm_store_ps(set, re);
        heard.insert(heard.end(), set, set + 4);
      });
      for (std::size_t k = 0; k < count; ++k) plain[k].step(e, 1.0f, 8.0f);
      for (std::size_t k = 0; k < N; ++k) {
        const Mode got = lanes[k];
        ASSERT_EQ(std::memcmp(&got, &plain[k], sizeof got), 0)
            << N << " modes, count " << count << " sample " << i << " mode " << k;
      }
      ASSERT_EQ(heard.size(), (count + 3) / 4 * 4) << N << " modes, count " << count;
      for (std::size_t k = 0; k < heard.size(); ++k) {
        const float want = k < count ? plain[k].re : 0.0f;
        ASSERT_EQ(std::memcmp(&heard[k], &want, sizeof want), 0)
            << N << " modes, count " << count << " sample " << i << " mode " << k;
      }
    }
  }
}

TEST(Phy, ModesSteppedSideBySideGiveTheScalarBits) {
  for (const bool flush : {true, false}) {
    SCOPED_TRACE(flush ? "flushing" : "not flushing");
    std::optional<varne::DenormalGuard> ftz;
    if (flush) ftz.emplace();
    check_modes_stepped<PhyState::kModes>(11);
    check_modes_stepped<4>(12);
  }
}

// A forward sample's output is the saturated sum of the stepped modes, the even ones and the odd
// ones summed apart in their order, whatever the modes past the count hold.
TEST(Phy, ForwardOutputSumsTheModesInUse) {
  varne::DenormalGuard ftz;
  Rng r{5};
  for (const float shape : {0.0f, 20.0f, 45.0f, 70.0f, 100.0f, 127.0f}) {
    PhyState p;
    p.render(0.01f, shape, kPhyForward);
    for (int i = 0; i < 16; ++i) {
      for (std::size_t k = 0; k < PhyState::kModes; ++k) {
        p.modes.re[k] = 0.3f * r.next_bipolar();
        p.modes.im[k] = 0.3f * r.next_bipolar();
      }
      p.modes.re[1] = -0.0f;
      if (i % 4 == 1) p.modes.re[0] = -0.0f;
      for (std::size_t k = p.count; k < PhyState::kModes; ++k) p.modes.re[k] = testing::kNan;
      const float out = p.render(0.01f, shape, kPhyForward);
      float even = 0.0f;
      float odd = 0.0f;
      for (std::size_t k = 0; k < p.count; k += 2) even += p.modes.re[k];
      for (std::size_t k = 1; k < p.count; k += 2) odd += p.modes.re[k];
      const float want = sat(1.35f * (even + odd));
      ASSERT_EQ(std::memcmp(&out, &want, sizeof out), 0) << "shape " << shape << " sample " << i;
    }
  }
}

TEST(Phy, CoefficientTable) {
  varne::DenormalGuard ftz;
  const struct {
    float shape;
    std::size_t count;
    std::vector<float> ratios;
  } cases[] = {
      {0.0f, 6, {1.0f, 1.917f, 2.761f, 3.538f, 4.256f, 4.921f}},
      {127.0f, 12, {1.0f, 2.872f, 5.590f}},
  };
  for (const auto& c : cases) {
    PhyState s;
    s.render(0.0005f, c.shape, kPhyForward);
    EXPECT_EQ(s.count, c.count) << "shape " << c.shape;
    for (std::size_t k = 0; k < c.ratios.size(); ++k)
      EXPECT_NEAR(ratio(s, k), c.ratios[k], 1e-3f) << "shape " << c.shape << " mode " << k;
  }
}

// The modes' coefficients one at a time, each with the scalar helpers, as `ensure_coeffs` works
// them out in lanes.
struct PlainModes {
  std::size_t count = 0;
  std::array<float, PhyState::kModes> g{}, damp{};
};
PlainModes plain_modes(float inc, float shape) {
  PlainModes m;
  const float s = std::sqrt(clampf(shape / 127.0f, 0.0f, 1.0f));
  m.count = sat_cast<uint32_t>(clampf(std::round(6.0f * s) + 6.0f, 6.0f, 12.0f));
  const float f = minf(maxf(std::fabs(inc), 0.00001f), 0.45f);
  const float s0 = 0.32f + 0.68f * s;
  const float s1 = 0.12f + 0.78f * s;
  float w = 400.0f + 14000.0f * s0 * s0;
  float b = 0.6f * s1 * s1 - 0.05f;
  const float a = 0.28f + 0.72f * s;
  const float q = 1.0f - s1;
  const float c = a * (1.0f - 0.15f * (q * q * q * q));
  float rho = 0.15f + 0.85f * c * (2.0f - c);
  const float mu = 0.1f * s1 * (2.0f - s1);
  float r = 1.0f;
  for (std::size_t k = 0; k < m.count; ++k) {
    const float fk = minf(float(k + 1) * f * r, 0.49f);
    m.g[k] = clampf(emath::sin(kTwoPi * fk), 0.001f, 1.2f);
    m.damp[k] = 1.0f / maxf(1.0f + w * fk, 2.0f);
    r = r + b;
    b = b < 0.0f ? b * 0.93f : b * 0.98f;
    rho = rho + (1.0f - rho) * mu;
    w = w * rho;
  }
  return m;
}

// The coefficients worked out four modes to a lane give the bits of the scalar helpers, for
// every count of modes (two and three sets of lanes, the rounding of the count at its halves),
// increments at and beyond their clamps and values that are not numbers, with and without
// flush-to-zero.
TEST(Phy, CoefficientsInLanesGiveTheScalarBits) {
  using testing::kInf;
  using testing::kNan;
  const float incs[] = {0.0f, -0.0f, 1e-7f, 1e-40f, 0.001f, -0.013f, 0.02f,
                        0.1f, 0.45f, 0.6f,  kInf,   -kInf,  kNan};
  // Shapes where 6 sqrt(shape / 127) is a half (count 7 to 12) and either side of it.
  std::vector<float> shapes = {0.0f, -0.0f, -5.0f, 10.0f, 70.0f, 127.0f, 300.0f, kInf, kNan};
  for (int half = 1; half <= 11; half += 2) {
    const float at = 127.0f * (float(half) / 12.0f) * (float(half) / 12.0f);
    shapes.insert(shapes.end(), {std::nextafter(at, 0.0f), at, std::nextafter(at, 200.0f)});
  }
  const auto check = [&](bool flushing) {
    std::array<bool, PhyState::kModes + 1> counts{};
    for (float inc : incs) {
      for (float shape : shapes) {
        PhyState s;
        s.ensure_coeffs(inc, shape);
        const PlainModes want = plain_modes(inc, shape);
        ASSERT_EQ(s.count, want.count) << "inc " << inc << " shape " << shape;
        counts[want.count] = true;
        for (std::size_t k = 0; k < want.count; ++k) {
          uint32_t got[2], bits[2];
          std::memcpy(&got[0], &s.modes.g[k], 4);
          std::memcpy(&got[1], &s.modes.damp[k], 4);
          std::memcpy(&bits[0], &want.g[k], 4);
          std::memcpy(&bits[1], &want.damp[k], 4);
          EXPECT_TRUE(got[0] == bits[0] && got[1] == bits[1])
              << "inc " << inc << " shape " << shape << " mode " << k << ": g " << s.modes.g[k]
              << " damp " << s.modes.damp[k] << ", scalar " << want.g[k] << ", " << want.damp[k]
              << (flushing ? " (flushing)" : "");
        }
      }
    }
    for (std::size_t n = 6; n <= PhyState::kModes; ++n) EXPECT_TRUE(counts[n]) << "count " << n;
  };
  check(false);
  varne::DenormalGuard ftz;
  check(true);
}

// A state that keeps the shape's share of its coefficients while only the increment moves gives
// the bits of one that works it out afresh on every renewal, through shapes that change the count
// both ways, repeat, are not numbers or are zeros of either sign; the modes a smaller count leaves
// unused fall silent and stay so.
TEST(Phy, ShapeWorkKeptAcrossRenewalsGivesFreshBits) {
  using testing::kNan;
  const float shapes[] = {127.0f, 127.0f, 0.0f, 70.0f,  70.0f, kNan, kNan,
                          127.0f, -0.0f,  0.0f, 300.0f, 40.0f, -5.0f};
  for (const bool flush : {true, false}) {
    SCOPED_TRACE(flush ? "flushing" : "not flushing");
    std::optional<varne::DenormalGuard> ftz;
    if (flush) ftz.emplace();
    PhyState kept;
    PhyState fresh;
    for (std::size_t i = 0; i < std::size(shapes); ++i) {
      if (i % 4 == 0) {
        kept.trigger(uint32_t(i), false);
        fresh.trigger(uint32_t(i), false);
      }
      for (int n = 0; n < 24; ++n) {
        // A moving increment renews the coefficients on every sample.
        const float inc = (n % 2 == 0 ? 0.004f : -0.004f) * float(n + 1);
        fresh.chains_set = false;
        const float want = fresh.render(inc, shapes[i], kPhyForward);
        const float got = kept.render(inc, shapes[i], kPhyForward);
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "shape " << shapes[i] << " " << n;
        ASSERT_EQ(kept.count, fresh.count);
        ASSERT_EQ(std::memcmp(&kept.modes, &fresh.modes, sizeof kept.modes), 0)
            << "shape " << shapes[i] << " sample " << n;
        for (std::size_t k = kept.count; k < PhyState::kModes; ++k) {
          ASSERT_EQ(std::bit_cast<uint64_t>(std::array{kept.modes.re[k], kept.modes.im[k]}), 0u)
              << "shape " << shapes[i] << " mode " << k;
        }
      }
    }
  }
}

TEST(Phy, CoefficientsFollowOnlyRealChanges) {
  varne::DenormalGuard ftz;
  PhyState s;
  s.render(0.01f, 10.0f, kPhyForward);
  const float g0 = s.modes.g[0];
  // Small wobbles keep the cache, larger moves recompute.
  const struct {
    float inc, shape;
    bool recomputed;
  } cases[] = {
      {0.01f + 5e-6f, 10.0f, false},
      {0.01f, 10.3f, false},
      {0.01f, 10.4f, true},
      {0.0101f, 10.0f, true},
  };
  for (const auto& c : cases) {
    PhyState t = s;
    t.render(c.inc, c.shape, kPhyForward);
    const bool recomputed = t.cached_inc == c.inc && t.cached_shape == c.shape;
    EXPECT_EQ(recomputed, c.recomputed) << "inc " << c.inc << " shape " << c.shape;
    if (!c.recomputed) {
      EXPECT_EQ(t.modes.g[0], g0);
    }
  }
}

TEST(Phy, ForwardStrikeRingsBoundedAndFades) {
  varne::DenormalGuard ftz;
  for (float shape : {0.0f, 64.0f, 127.0f}) {
    PhyState s;
    s.trigger(5, false);
    EXPECT_EQ(s.excite, 1.0f);
    float early = 0.0f;
    float late = 0.0f;
    for (int n = 0; n < 48000; ++n) {
      const float y = s.render(0.004f, shape, kPhyForward);
      ASSERT_TRUE(std::fabs(y) <= 1.0f) << "shape " << shape << " sample " << n;
      if (n < 2000) early = std::max(early, std::fabs(y));
      if (n >= 46000) late = std::max(late, std::fabs(y));
    }
    EXPECT_GT(early, 0.01f) << shape;
    EXPECT_LT(late, early * 0.1f) << shape;
  }
}

TEST(Phy, TriggerKeepsAQuieterRingAndReseeds) {
  varne::DenormalGuard ftz;
  PhyState s;
  s.trigger(5, false);
  for (int n = 0; n < 100; ++n) s.render(0.004f, 64.0f, kPhyForward);
  const PhyState before = s;
  s.trigger(9, false);
  for (std::size_t k = 0; k < PhyState::kModes; ++k) {
    EXPECT_EQ(s.modes.re[k], before.modes.re[k] * 0.35f) << k;
    EXPECT_EQ(s.modes.im[k], before.modes.im[k] * 0.35f) << k;
  }
  EXPECT_EQ(s.seed.state, before.seed.state ^ (9u * 0x9E3779B9u + 1u));
  EXPECT_EQ(s.cached_inc, before.cached_inc);

  s.trigger(9, true);
  for (std::size_t k = 0; k < PhyState::kModes; ++k) EXPECT_EQ(s.modes[k].magnitude(), 0.0f);
  EXPECT_EQ(s.excite, 0.0f);
}

TEST(Phy, ZeroSeedBecomesOne) {
  PhyState s;
  // 0xC0FFEE42 ^ (seed × 0x9E3779B9 + 1) = 0 for this seed.
  const uint32_t want = 0xC0FFEE42u - 1u;
  // The inverse of 0x9E3779B9 modulo 2^32.
  const uint32_t inv = 0x144CBC89u;
  ASSERT_EQ(inv * 0x9E3779B9u, 1u);
  s.trigger(want * inv, false);
  EXPECT_EQ(s.seed.state, 1u);
}

TEST(Phy, ReversedTriggerSilentUntilPlaced) {
  varne::DenormalGuard ftz;
  PhyState s;
  s.trigger(3, false);
  for (int n = 0; n < 50; ++n) s.render(0.004f, 64.0f, kPhyForward);
  s.trigger(3, true);
  for (ReverseClock::Phase p : {ReverseClock::Past, ReverseClock::Holding}) {
    for (int n = 0; n < 100; ++n)
      ASSERT_EQ(s.render(0.004f, 64.0f, {p, 0, 0}), 0.0f) << "phase " << p << " sample " << n;
  }
  for (ReverseClock::Phase p : {ReverseClock::Rising, ReverseClock::Peaking}) {
    PhyState t = s;
    EXPECT_NE(t.render(0.004f, 64.0f, {p, 500, 1000}), 0.0f) << "phase " << p;
  }
}

TEST(Phy, ReversedSustainHoldsTheFirstMagnitudes) {
  varne::DenormalGuard ftz;
  PhyState s;
  s.trigger(3, false);
  for (int n = 0; n < 300; ++n) s.render(0.004f, 64.0f, kPhyForward);
  std::vector<float> first;
  for (std::size_t k = 0; k < PhyState::kModes; ++k) first.push_back(s.modes[k].magnitude());
  const ReverseClock hold{ReverseClock::Holding, 0, 0};
  for (int n = 0; n < 2000; ++n) {
    s.render(0.004f, 64.0f, hold);
    for (std::size_t k = 0; k < s.count; ++k)
      ASSERT_NEAR(s.modes[k].magnitude(), first[k], first[k] * 1e-5f) << "mode " << k << " n " << n;
  }
  s.render(0.004f, 64.0f, {ReverseClock::Past, 0, 0});
  EXPECT_FALSE(s.latched_set);
}

}  // namespace
}  // namespace dobrix
