#include "instrument/core/voice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/engine_math.h"
#include "testing/alloc_counter.h"

namespace dobrix {
namespace {

constexpr float kSr = 48000.0f;
const ModInputs kInputs{};
constexpr std::array<float, kKitMacros> kMacros{};

// A blank sound with oscillator 0 (a sine) routed dry to the output.
Sound routed_sound() {
  Sound s = Sound::blank(0);
  s.mix[0].dry = 127;
  return s;
}

Stereo tick(Voice& v, const Sound& s, float sr = kSr) {
  return v.tick(s, kInputs, kMacros, sr, 120.0f, 0.0f);
}

TEST(Voice, SmoothingCoefficient) {
  EXPECT_NEAR(smooth_coeff(48000.0f), 0.00173461f, 1e-7f);
  EXPECT_EQ(smooth_coeff(0.0f), smooth_coeff(1.0f));
}

TEST(Voice, LevelGainTable) {
  const struct {
    float level, gain;
  } cases[] = {{0.0f, 0.0f}, {-3.0f, 0.0f}, {0.5f, 0.0005f}, {1.0f, 0.001f}, {127.0f, 1.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(level_gain(c.level), c.gain) << c.level;
  // Linear in decibels between 1 and 127: -30 dB half-way.
  EXPECT_NEAR(level_gain(64.0f), std::pow(10.0f, -1.5f), 1e-6f);
}

// The level gain as the power of ten it is written as: `level_gain` takes the same steps.
float level_gain_by_pow(float lv) {
  if (lv <= 0.0f) return 0.0f;
  if (lv < 1.0f) return lv * 0.001f;
  return emath::pow(10.0f, -3.0f * (1.0f - (lv - 1.0f) / 126.0f));
}

void expect_level_gain_bits(float lv) {
  const float got = level_gain(lv);
  const float want = level_gain_by_pow(lv);
  uint32_t a, b;
  std::memcpy(&a, &got, sizeof a);
  std::memcpy(&b, &want, sizeof b);
  EXPECT_EQ(a, b) << lv;
}

TEST(Voice, LevelGainHasTheBitsOfItsPower) {
  const float inf = std::numeric_limits<float>::infinity();
  const float edges[] = {
      0.0f,  -0.0f,  1e-45f, 1e-39f, 0.999999f, 1.0f, 1.0000001f,
      64.0f, 127.0f, 128.0f, 1e30f,  inf,       -inf, std::numeric_limits<float>::quiet_NaN(),
      -1.0f, 300.0f};
  const auto sweep = [&] {
    for (float lv : edges) expect_level_gain_bits(lv);
    // Every 97th float from 1 to past 127, where the power is taken.
    uint32_t b;
    const float from = 1.0f;
    std::memcpy(&b, &from, sizeof b);
    for (float lv = 1.0f; lv < 130.0f; b += 97, std::memcpy(&lv, &b, sizeof lv))
      expect_level_gain_bits(lv);
  };
  sweep();
  varne::DenormalGuard ftz;
  sweep();
}

TEST(Voice, GainTable) {
  varne::DenormalGuard ftz;
  const struct {
    float velocity;
    int vel_level;
    float factor;  // the velocity part of the gain
  } cases[] = {
      {1.0f, 127, 1.0f},
      {0.1f, 0, 1.0f},
      {1.0f, 0, 1.0f},
      {0.5f, 127, 0.5f},
      {0.5f, 64, 1.0f - 64.0f / 127.0f * 0.5f},
  };
  for (const auto& c : cases) {
    Sound s = routed_sound();
    s.level = 127;
    s.vel_level = c.vel_level;
    Voice v;
    v.trigger(48, s, 1, false, c.velocity);
    for (int n = 0; n < 300; ++n) {
      const Stereo out = tick(v, s);
      const float dry = 0.5f * v.osc_out[0];
      const float amp = v.amp_env.level;
      ASSERT_NEAR(out[0], c.factor * 0.22f * amp * dry, 1e-6f)
          << "velocity " << c.velocity << " vel_level " << c.vel_level << " sample " << n;
      ASSERT_EQ(out[0], out[1]);
    }
  }
}

TEST(Voice, PanLaw) {
  varne::DenormalGuard ftz;
  // The near side keeps its signal and takes the far side's with sin; the far side falls with cos.
  const struct {
    int pan;
    float left, right;  // in units of one side's centred signal
  } cases[] = {{0, 1.0f, 1.0f}, {63, 0.0f, 2.0f}, {-63, 2.0f, 0.0f}};
  for (const auto& c : cases) {
    Sound s = routed_sound();
    s.pan = c.pan;
    Voice v;
    v.trigger(48, s, 1, false, 1.0f);
    for (int n = 0; n < 200; ++n) {
      const Stereo out = tick(v, s);
      const float side = 0.5f * v.osc_out[0] * 0.22f * v.amp_env.level * level_gain(100.0f);
      ASSERT_NEAR(out[0], c.left * side, 1e-6f) << "pan " << c.pan;
      ASSERT_NEAR(out[1], c.right * side, 1e-6f) << "pan " << c.pan;
    }
  }
}

TEST(Voice, RetriggerCrossfadesFromALoudOutput) {
  varne::DenormalGuard ftz;
  const Sound s = routed_sound();
  for (float old : {0.5f, 0.01f}) {
    Voice v;
    v.trigger(48, s, 1, false, 1.0f);
    for (int n = 0; n < 100; ++n) tick(v, s);
    v.out = {old, old};
    v.trigger(48, s, 2, false, 1.0f);
    const bool fades = old > 0.02f;
    EXPECT_EQ(v.xfade_left, fades ? 16 : 0);
    for (int n = 1; n <= 17; ++n) {
      const Stereo out = tick(v, s);
      const float fresh = v.pre_fade[0];
      if (!fades || n == 17) {
        ASSERT_EQ(out[0], fresh) << "old " << old << " sample " << n;
      } else {
        const float t = float(n - 1) / 16.0f;
        ASSERT_FLOAT_EQ(out[0], old + t * (fresh - old)) << "sample " << n;
        if (n == 1) {
          ASSERT_EQ(out[0], old);
        }
      }
    }
  }
}

TEST(Voice, SoftTapIntoALoudVoiceGlidesItsVelocity) {
  varne::DenormalGuard ftz;
  Sound s = routed_sound();
  s.level = 127;
  s.amp = {0, 90, 0, 60};
  Voice v;
  v.trigger_tap(48, s, 1, false, 0.8f, kSr);
  EXPECT_FALSE(v.gate);
  int n = 0;
  while (n < 1000 && !(std::fabs(v.pre_fade[0]) > 0.02f)) {
    tick(v, s);
    ++n;
  }
  ASSERT_GT(std::fabs(v.pre_fade[0]), 0.02f);
  const EnvState env = v.amp_env;
  const uint32_t rng = v.rng.state;

  v.trigger_tap(48, s, 2, false, 0.1f, kSr);
  EXPECT_EQ(v.glide_len, 1200u);
  EXPECT_EQ(v.glide_left, 1200u);
  EXPECT_EQ(v.glide_from, 0.8f);
  EXPECT_EQ(v.velocity, 0.1f);
  // Nothing restarts: the envelope and random state run on.
  EXPECT_EQ(v.amp_env, env);
  EXPECT_EQ(v.rng.state, rng);
  EXPECT_TRUE(v.sounded);

  while (v.glide_left != 600) tick(v, s);
  tick(v, s);
  EXPECT_FLOAT_EQ(v.strike_level, 0.45f);
  for (int i = 0; i < 700; ++i) tick(v, s);
  EXPECT_EQ(v.strike_level, 0.1f);
  ASSERT_TRUE(v.active);

  // A hit that is not much softer restarts the strike instead.
  v.trigger_tap(48, s, 3, false, 0.05f, kSr);
  EXPECT_EQ(v.glide_left, 0u);
  EXPECT_EQ(v.strike_level, 0.05f);
  EXPECT_FALSE(v.sounded);
}

TEST(Voice, DuckGlideLength) {
  const struct {
    float sr;
    uint32_t len;
  } cases[] = {{48000.0f, 1200}, {44100.0f, 1103}, {1e6f, 8000}, {0.0f, 1}};
  for (const auto& c : cases) {
    Voice v;
    v.active = v.sounded = true;
    v.strike_level = 0.9f;
    v.pre_fade = {0.0f, 0.5f};
    v.trigger_tap(48, routed_sound(), 1, false, 0.1f, c.sr);
    EXPECT_EQ(v.glide_len, c.len) << c.sr;
  }
}

TEST(Voice, SilentMutedEndFilterIsSkipped) {
  varne::DenormalGuard ftz;
  const struct {
    std::optional<uint8_t> chain;
    bool runs;
  } cases[] = {{std::nullopt, false}, {uint8_t{3}, true}};
  for (const auto& c : cases) {
    Sound s = routed_sound();
    s.filters[1].gain = 0;
    s.filters[1].chain = c.chain;
    Voice v;
    v.trigger(48, s, 1, false, 1.0f);
    EXPECT_EQ(v.smooth_cutoff[1], 18400.0f);
    s.filters[1].freq_hz = 500.0f;
    s.filters[1].res = 100;
    for (int n = 0; n < 200; ++n) tick(v, s);
    EXPECT_EQ(v.smooth_cutoff[1] != 18400.0f, c.runs) << "chain " << c.chain.has_value();
    EXPECT_EQ(v.smooth_res[1] != 0.0f, c.runs) << "chain " << c.chain.has_value();
    if (!c.runs) {
      EXPECT_EQ(v.filter_out[1], 0.0f);
    }
  }
}

TEST(Voice, ChainFromALaterFilterArrivesASampleLate) {
  varne::DenormalGuard ftz;
  const struct {
    uint8_t from, to;
    bool same_sample;
  } cases[] = {{2, 0, false}, {0, 2, true}};
  for (const auto& c : cases) {
    Sound s = Sound::blank(0);
    s.osc[0].wave = Wave::White;
    s.mix[0].send[c.from] = 127;
    s.filters[c.from].chain = c.to;
    Voice v;
    v.trigger(48, s, 1, false, 1.0f);
    tick(v, s);
    EXPECT_NE(v.filter_out[c.from], 0.0f);
    EXPECT_EQ(v.filter_out[c.to] != 0.0f, c.same_sample) << int(c.from) << "->" << int(c.to);
    tick(v, s);
    EXPECT_NE(v.filter_out[c.to], 0.0f) << int(c.from) << "->" << int(c.to);
  }
}

TEST(Voice, FrequencyModulationAndPitch) {
  varne::DenormalGuard ftz;
  const float base = 440.0f * std::exp2((48.0f - 69.0f) / 12.0f) / kSr;
  const struct {
    FmLaw law;
    float mod;  // output of oscillator 0 on the previous sample
    bool through_zero;
    uint8_t note;
    float factor;
  } cases[] = {
      {FmLaw::Linear, 0.0f, false, 48, 1.0f},
      {FmLaw::Linear, 0.0f, false, 90, 1.0f},  // the note does not change the pitch
      {FmLaw::Linear, 0.25f, false, 48, 2.0f},
      {FmLaw::Exp, 0.25f, false, 48, std::sqrt(2.0f)},
      {FmLaw::Linear, -0.5f, false, 48, 0.0f},
      {FmLaw::Linear, -0.5f, true, 48, -1.0f},
  };
  for (const auto& c : cases) {
    Sound s = routed_sound();
    s.osc[1].wave = Wave::Saw;
    s.fm[1].slots[0] = {FmSource::osc(0, c.law), 127};
    s.fm[1].through_zero = c.through_zero;
    Voice v;
    v.trigger(c.note, s, 1, false, 1.0f);
    v.osc_out[0] = c.mod;
    tick(v, s);
    EXPECT_FLOAT_EQ(v.oscs[1].phase, wrap(base * c.factor))
        << "law " << int(c.law) << " mod " << c.mod;
    // The modulated oscillator reads the previous sample: oscillator 0 has moved on.
    EXPECT_EQ(v.oscs[0].phase, wrap(base));
  }
}

// Ticks `fast` (with the list `list`) and `plain` (the reference tick) side by side for `samples`,
// releasing both at `release_at` (a listed run settles first, as between render calls): each
// sample's output bits must agree, and `also(n)` checks more after sample n. Gives the plain
// output's peak.
float tick_against_plain(const Sound& s, const ActiveSlots* list, Voice& fast, Voice& plain,
                         int samples, int release_at, const std::function<std::string(int)>& what,
                         const std::function<void(int)>& also = {}) {
  float peak = 0.0f;
  for (int n = 0; n < samples; ++n) {
    if (n == release_at) {
      if (list) fast.settle(s, kSr, 120.0f);
      fast.release(s);
      plain.release(s);
    }
    const Stereo a = fast.tick(s, kInputs, kMacros, kSr, 120.0f, 0.0f, list);
    const Stereo b = plain.tick_reference(s, kInputs, kMacros, kSr, 120.0f, 0.0f);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof a), 0) << what(n);
    peak = std::max(peak, std::fabs(b[0]));
    if (also) also(n);
    if (::testing::Test::HasFailure()) break;
  }
  return peak;
}

// Every envelope takes its own stage offsets while LFOs move them on every sample, through the
// attack, decay, sustain and, after the note off, the release: each case moves one stage of
// each envelope, a different one per envelope, and of the amplitude envelope. The fast tick,
// with and without a list of slots, gives the plain tick's bits and envelope states.
TEST(Voice, MovingEnvelopeOffsetsGiveThePlainBits) {
  varne::DenormalGuard ftz;
  constexpr ModDestKind kStages[] = {ModDestKind::EnvAttack, ModDestKind::EnvDecay,
                                     ModDestKind::EnvSustain, ModDestKind::EnvRelease};
  constexpr ModDestKind kAmpStages[] = {ModDestKind::AmpAttack, ModDestKind::AmpDecay,
                                        ModDestKind::AmpSustain, ModDestKind::AmpRelease};
  for (std::size_t turn = 0; turn < 4; ++turn) {
    Sound s = routed_sound();
    s.amp = {12, 35, 70, 25};
    std::size_t slot = 0;
    for (std::size_t e = 0; e < kEnvs; ++e) {
      const auto i = uint8_t(e);
      s.env[e] = {int32_t(8 + 4 * e), int32_t(30 + 5 * e), int32_t(40 + 10 * e), 20};
      s.lfo[e].rate = int32_t(70 + 9 * e);
      // Envelope e is heard through the pitch, each with its own weight.
      s.mods[slot++] = {ModSource::of(ModSourceKind::Env, i), 1,
                        ModDest::of(ModDestKind::OscPitch, 0), int32_t(10 + 7 * e), 0};
      s.mods[slot++] = {ModSource::of(ModSourceKind::Lfo, i), 1,
                        ModDest::of(kStages[(e + turn) % 4], i), int32_t(30 + 6 * e), 0};
    }
    s.mods[slot++] = {ModSource::of(ModSourceKind::Lfo, 0), 1, ModDest::of(kAmpStages[turn]), 40,
                      0};
    const ActiveSlots listed = active_mod_slots(s);
    const ActiveSlots* lists[] = {nullptr, &listed};
    for (const ActiveSlots* list : lists) {
      Voice fast, plain;
      fast.trigger(60, s, 1, false, 1.0f);
      plain.trigger(60, s, 1, false, 1.0f);
      const auto what = [&](int n) {
        return "turn " + std::to_string(turn) + (list ? " listed" : "") + " sample " +
               std::to_string(n);
      };
      const float peak = tick_against_plain(s, list, fast, plain, 6000, 3000, what, [&](int n) {
        for (std::size_t e = 0; e < kEnvs; ++e) {
          EXPECT_EQ(std::memcmp(&fast.envs[e].level, &plain.envs[e].level, sizeof(float)), 0)
              << what(n) << " envelope " << e;
          EXPECT_EQ(fast.envs[e].stage, plain.envs[e].stage) << what(n) << " envelope " << e;
        }
        EXPECT_EQ(std::memcmp(&fast.amp_env.level, &plain.amp_env.level, sizeof(float)), 0)
            << what(n);
      });
      ASSERT_FALSE(HasFailure());
      // Not silence, which would pass trivially.
      EXPECT_GT(peak, 0.01f) << what(6000);
    }
  }
}

// The struck models, each as the only oscillator heard, played forward and reversed (through the
// reversed rise, hold, peak and the ring after it), with an LFO on their pitch and shape so that
// their coefficients renew: the fast tick, with and without a list of slots, gives the plain
// tick's bits.
TEST(Voice, StruckModelsForwardAndReversedGiveThePlainBits) {
  varne::DenormalGuard ftz;
  for (const Wave wave : {Wave::Phy, Wave::Phx}) {
    Sound s = routed_sound();
    s.osc[0].wave = wave;
    s.osc[0].shape = 80;
    s.level = 127;
    s.amp = {10, 40, 64, 40};
    s.lfo[0].rate = 90;
    s.mods[0] = {ModSource::of(ModSourceKind::Lfo, 0), 1, ModDest::of(ModDestKind::OscPitch, 0),
                 30, 0};
    s.mods[1] = {ModSource::of(ModSourceKind::Lfo, 0), 1, ModDest::of(ModDestKind::OscShape, 0),
                 -40, 0};
    const ActiveSlots listed = active_mod_slots(s);
    for (const bool reversed : {false, true}) {
      for (const ActiveSlots* list : {static_cast<const ActiveSlots*>(nullptr), &listed}) {
        Voice fast, plain;
        fast.trigger(48, s, 1, reversed, 1.0f);
        plain.trigger(48, s, 1, reversed, 1.0f);
        const auto what = [&](int n) {
          return std::string(wave == Wave::Phy ? "Phy" : "Phx") + (reversed ? " reversed" : "") +
                 (list ? " listed" : "") + " sample " + std::to_string(n);
        };
        const float peak = tick_against_plain(s, list, fast, plain, 12000, 9000, what);
        ASSERT_FALSE(HasFailure());
        EXPECT_GT(peak, 0.01f) << what(12000);
      }
    }
  }
}

// Voices of held sines run planned, taken in runs of many lengths (one to three samples beyond
// whole fours, and runs longer than the engine's sub-blocks): every sample, the last output and
// the states a settled run leaves give the plain tick's bits, for sounds that hear one, two or
// four sines with shapes into the clip, pans to either side or none, and filters idle or fed,
// with and without flushing.
TEST(Voice, HeldSinesInRunsOfAnyLengthGiveThePlainBits) {
  using Pad = void (*)(Sound&);
  const Pad setups[] = {
      [](Sound& s) {
        s.pan = 40;
        s.mix[0].pan = -30;
      },
      [](Sound& s) {
        s.pan = -50;
        s.osc[0].shape = 127;
        s.osc[2].semitones = 7;
        s.osc[2].shape = 60;
        s.mix[2].dry = 90;
        s.mix[2].pan = 45;
      },
      [](Sound& s) {
        for (std::size_t i = 0; i < kOscs; ++i) {
          s.osc[i].semitones = int32_t(12 * i);
          s.osc[i].shape = int32_t(40 * i);
          s.mix[i].dry = int32_t(127 - 20 * i);
          s.mix[i].pan = int32_t(50 * i) - 70;
        }
        // Near the largest increment: a wrap on almost every step.
        s.osc[3].semitones = 96;
      },
      [](Sound& s) {
        s.pan = 20;
        s.osc[1].semitones = -5;
        s.mix[1].dry = 70;
        s.mix[1].pan = -20;
        s.mix[1].send = {80, 0, 0, 0};
        s.filters[0].kind = FilterKind::Lp12;
        s.filters[0].freq_hz = 900.0f;
        s.filters[0].gain = 100;
      },
  };
  constexpr std::size_t kRuns[] = {1, 3, 5, 64, 67, 130, 200, 2, 4, 61};
  const auto same_bits = [](const auto& a, const auto& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  for (const bool flushed : {true, false}) {
    std::optional<varne::DenormalGuard> ftz;
    if (flushed) ftz.emplace();
    for (std::size_t turn = 0; turn < std::size(setups); ++turn) {
      Sound s = routed_sound();
      s.amp = {0, 20, 90, 30};
      for (Filter& f : s.filters) f.gain = 0;
      setups[turn](s);
      const ActiveSlots slots = active_mod_slots(s);
      Voice fast, plain;
      fast.trigger(57, s, 1, false, 0.8f);
      plain.trigger(57, s, 1, false, 0.8f);
      std::vector<Stereo> xs(*std::max_element(std::begin(kRuns), std::end(kRuns)));
      float peak = 0.0f;
      for (std::size_t done = 0, r = 0; done < 20000; ++r) {
        const std::size_t n = kRuns[r % std::size(kRuns)];
        const std::string what = (flushed ? "flushed" : "unflushed") + std::string(" turn ") +
                                 std::to_string(turn) + " from sample " + std::to_string(done);
        ASSERT_EQ(fast.tick_run(s, kInputs, kMacros, kSr, 120.0f, 0.0f, slots, n, xs.data()), n);
        for (std::size_t k = 0; k < n; ++k) {
          const Stereo b = plain.tick_reference(s, kInputs, kMacros, kSr, 120.0f, 0.0f);
          ASSERT_TRUE(same_bits(xs[k], b)) << what << " + " << k;
          peak = std::max(peak, std::fabs(b[0]));
        }
        done += n;
        fast.settle(s, kSr, 120.0f);
        plain.settle(s, kSr, 120.0f);
        ASSERT_TRUE(same_bits(fast.out, plain.out)) << what;
        ASSERT_TRUE(same_bits(fast.pre_fade, plain.pre_fade)) << what;
        ASSERT_TRUE(same_bits(fast.osc_out, plain.osc_out)) << what;
        ASSERT_TRUE(same_bits(fast.filter_out, plain.filter_out)) << what;
        for (std::size_t i = 0; i < kOscs; ++i)
          ASSERT_TRUE(same_bits(fast.oscs[i].phase, plain.oscs[i].phase))
              << what << " oscillator " << i;
      }
      // Not silence, which would pass trivially.
      EXPECT_GT(peak, 0.01f) << turn;
    }
  }
}

TEST(Voice, TapWithSlowAttackSounds) {
  varne::DenormalGuard ftz;
  for (int sustain : {0, 40}) {
    Sound s = routed_sound();
    s.amp = {60, 40, sustain, 30};
    Voice v;
    v.trigger_tap(48, s, 1, false, 1.0f, kSr);
    int n = 0;
    float peak = 0.0f;
    while (v.amp_env.stage == EnvState::Attack && n < 48000) {
      tick(v, s);
      ++n;
      ASSERT_TRUE(v.active) << "sustain " << sustain << " sample " << n;
      peak = std::max(peak, v.amp_env.level);
    }
    EXPECT_GT(n, 3000) << sustain;  // about 70 ms
    EXPECT_EQ(peak, 1.0f) << sustain;
    // Without a gate the voice plays its decay (and the release from the sustain) and ends.
    while (v.active && n < 10 * 48000) {
      tick(v, s);
      ++n;
    }
    EXPECT_FALSE(v.active) << sustain;
    EXPECT_EQ(v.out, (Stereo{0.0f, 0.0f}));
  }
}

TEST(Voice, ReleasedNoteEnds) {
  varne::DenormalGuard ftz;
  const Sound s = routed_sound();
  Voice v;
  v.trigger(48, s, 1, false, 1.0f);
  for (int n = 0; n < 4800; ++n) tick(v, s);
  EXPECT_TRUE(v.active);
  EXPECT_EQ(v.amp_env.stage, EnvState::Sustain);
  v.release(s);
  EXPECT_FALSE(v.gate);
  int n = 0;
  while (v.active && n < 48000) {
    tick(v, s);
    ++n;
  }
  EXPECT_FALSE(v.active);
  EXPECT_EQ(tick(v, s), (Stereo{0.0f, 0.0f}));
}

TEST(Voice, ReversedNoteRisesHoldsAndEnds) {
  varne::DenormalGuard ftz;
  Sound s = routed_sound();
  s.level = 127;
  s.osc[0].wave = Wave::Phy;
  s.amp = {10, 40, 64, 40};
  Voice v;
  v.trigger(48, s, 1, true, 1.0f);
  EXPECT_TRUE(v.amp_env.reversed);
  float early = 0.0f;
  float late = 0.0f;
  int n = 0;
  for (; n < 48000 && v.amp_env.stage != EnvState::Sustain; ++n) {
    const float y = std::fabs(tick(v, s)[0]);
    ASSERT_TRUE(v.active) << n;
    if (n < 200) early = std::max(early, y);
    late = std::max(late, y);
  }
  ASSERT_EQ(v.amp_env.stage, EnvState::Sustain);
  EXPECT_GT(late, 10.0f * early);
  for (int i = 0; i < 2000; ++i) tick(v, s);
  EXPECT_TRUE(v.oscs[0].phy.latched_set);

  // After the note off the level falls over the attack time and the voice ends.
  v.release(s);
  for (n = 0; n < 48000 && v.active; ++n) tick(v, s);
  EXPECT_FALSE(v.active);
}

TEST(Voice, StealFadeRunsOutAndStops) {
  varne::DenormalGuard ftz;
  const Sound s = routed_sound();
  Voice v;
  v.trigger(48, s, 1, false, 1.0f);
  for (int n = 0; n < 200; ++n) tick(v, s);
  v.fade_left = v.fade_len = 4;
  for (int left = 4; left > 0; --left) {
    const Stereo out = tick(v, s);
    EXPECT_FLOAT_EQ(out[0], v.pre_fade[0] * float(left) / 4.0f) << left;
  }
  EXPECT_FALSE(v.active);
  EXPECT_FALSE(v.gate);
}

TEST(Voice, ReverseClockFollowsTheAmplitudeEnvelope) {
  const struct {
    bool reversed;
    uint8_t stage;
    float level;
    EnvParams params;
    float sr;
    ReverseClock clock;
  } cases[] = {
      {false, EnvState::Release, 0.5f, {0, 0, 64, 0}, kSr, {ReverseClock::Forward, 0, 0}},
      // Mirrored release from its end to a sustain of 1: R × (0.2 + ln 1000) at R = 1 ms.
      {true, EnvState::Release, 0.0008f, {0, 0, 127, 0}, kSr, {ReverseClock::Rising, 341, 48}},
      {true, EnvState::Sustain, 0.5f, {0, 0, 64, 0}, kSr, {ReverseClock::Holding, 0, 0}},
      // Half-way up a 1 ms decay with no sustain.
      {true, EnvState::Decay, 0.5f, {0, 0, 0, 0}, kSr, {ReverseClock::Peaking, 24, 0}},
      {true, EnvState::Attack, 0.5f, {0, 0, 64, 0}, kSr, {ReverseClock::Past, 0, 0}},
      {true, EnvState::Idle, 0.0f, {0, 0, 64, 0}, kSr, {ReverseClock::Past, 0, 0}},
      // Counts saturate at 32 bits.
      {true,
       EnvState::Release,
       0.0008f,
       {0, 127, 127, 127},
       1e9f,
       {ReverseClock::Rising, 0xFFFFFFFFu, 0xFFFFFFFFu}},
  };
  for (const auto& c : cases) {
    EnvState e;
    e.reversed = c.reversed;
    e.stage = c.stage;
    e.level = c.level;
    EXPECT_EQ(reverse_clock(e, c.params, c.sr), c.clock)
        << "stage " << int(c.stage) << " sr " << c.sr;
  }
}

TEST(Voice, InstabilityDrawsInAFixedOrder) {
  Sound s = routed_sound();
  Voice v;
  v.rng.state = 1234;
  v.inst_pitch[2] = 3.0f;
  v.roll_instability(s);
  // Instability 0: neutral values and no draw.
  EXPECT_EQ(v.rng.state, 1234u);
  EXPECT_EQ(v.inst_pitch[2], 1.0f);

  // Four pitches, one pan (only strip 0 is dry), four cutoffs and resonances, four filter pans
  // (every filter has gain and no chain); no FM slot and no drive is in use.
  s.instability = 127;
  v.roll_instability(s);
  Rng expect{1234};
  for (int i = 0; i < 17; ++i) expect.step();
  EXPECT_EQ(v.rng, expect);
  for (float p : v.inst_pitch) {
    EXPECT_NE(p, 1.0f);
    EXPECT_LE(std::fabs(p - 1.0f), 0.05f);
  }
  EXPECT_NE(v.inst_pan[0], 0.0f);
  EXPECT_EQ(v.inst_pan[1], 0.0f);
  EXPECT_EQ(v.inst_drive[0], 0.0f);
  EXPECT_EQ(v.inst_res[0], 0.0f);  // drawn, but scaled by a resonance of 0
}

TEST(Voice, SnapSmoothPresetsFromSoundMacros) {
  Sound s = routed_sound();
  s.macros[2].value = 127;
  s.mods[0] = {ModSource::of(ModSourceKind::Sound, 2), 1, ModDest::of(ModDestKind::OscShape, 0),
               127, 0};
  s.mods[1] = {ModSource::of(ModSourceKind::Sound, 2), 1, ModDest::of(ModDestKind::AmpSustain), 127,
               0};
  // Other sources are not known yet at a trigger.
  s.mods[2] = {ModSource::of(ModSourceKind::Velocity), 1, ModDest::of(ModDestKind::MixerDry, 0),
               -127, 0};
  s.instability = 127;
  Voice v;
  v.trigger(48, s, 1, false, 1.0f);
  EXPECT_EQ(v.smooth_shape[0], 64.0f);
  EXPECT_EQ(v.amp_off[2], 64.0f);
  EXPECT_EQ(v.smooth_dry[0], 127.0f);
  EXPECT_EQ(v.smooth_pan[0], 0.0f);  // no instability in the preset
  EXPECT_EQ(v.smooth_cutoff[0], 18400.0f);
}

TEST(Voice, SameTriggerSameSound) {
  varne::DenormalGuard ftz;
  Sound s = routed_sound();
  s.instability = 40;
  s.osc[1].wave = Wave::White;
  s.mix[1].dry = 100;
  s.mix[1].send[0] = 90;
  s.filters[0].kind = FilterKind::Lpms;
  s.filters[0].freq_hz = 3000.0f;
  s.filters[0].res = 60;
  auto render = [&](uint32_t stamp) {
    Voice v;
    v.allocate_combs(kSr);
    v.trigger(50, s, stamp, false, 0.9f);
    std::vector<float> out;
    for (int n = 0; n < 48000; ++n) {
      const Stereo y = tick(v, s);
      out.push_back(y[0]);
      out.push_back(y[1]);
    }
    return out;
  };
  const std::vector<float> a = render(17);
  const std::vector<float> b = render(17);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  EXPECT_NE(a, render(18));
}

TEST(Voice, AllocateCombs) {
  Voice v;
  v.allocate_combs(48000.0f);
  for (const FilterState& f : v.filters) {
    ASSERT_TRUE(f.comb);
    EXPECT_EQ(f.comb->buf.size(), 2408u);
  }
  v.filters[0].comb->buf[5] = 1.0f;
  {
    testing::AllocCounter allocs;
    v.allocate_combs(48000.0f);
    v.allocate_combs(47999.5f);
    EXPECT_EQ(allocs.count(), 0u);
  }
  EXPECT_EQ(v.filters[0].comb->buf[5], 1.0f);  // within 1 Hz: untouched
  {
    testing::AllocCounter allocs;
    v.allocate_combs(44100.0f);
    EXPECT_EQ(allocs.count(), 0u);  // shorter: the buffer is reused
  }
  EXPECT_EQ(v.filters[0].comb->buf.size(), 2213u);
  EXPECT_EQ(v.filters[0].comb->buf[5], 0.0f);
  {
    testing::AllocCounter allocs;
    v.allocate_combs(96000.0f);
    EXPECT_GT(allocs.count(), 0u);
  }
  EXPECT_EQ(v.filters[3].comb->buf.size(), 4808u);
  v.allocate_combs(std::numeric_limits<float>::infinity());
  EXPECT_EQ(v.filters[3].comb->buf.size(), 2408u);
}

TEST(Voice, PlayingAllocatesNothing) {
  varne::DenormalGuard ftz;
  Sound s = routed_sound();
  s.instability = 30;
  s.osc[0].wave = Wave::Wav;
  s.osc[0].sample =
      std::make_shared<const Sample>("s", "", 44100.0f, std::vector<float>(30000, 0.3f));
  s.osc[1].wave = Wave::Phy;
  s.osc[2].wave = Wave::Phx;
  s.osc[3].wave = Wave::Pink;
  s.fm[1].slots[0] = {FmSource::osc(3, FmLaw::Exp), 40};
  for (int i = 0; i < kOscs; ++i) {
    s.mix[std::size_t(i)].dry = 80;
    s.mix[std::size_t(i)].send = {60, 60, 60, 60};
  }
  s.filters[0].kind = FilterKind::CmbPos;
  s.filters[1].kind = FilterKind::CmbNeg;
  s.filters[2].kind = FilterKind::Lpac;
  s.filters[2].drive = 127;
  s.filters[3].chain = 0;
  s.mods[0] = {ModSource::of(ModSourceKind::Lfo, 0), 1, ModDest::of(ModDestKind::FilterFreq, 0), 60,
               0};
  s.mods[1] = {ModSource::of(ModSourceKind::Env, 0), 1, ModDest::mixer_send(1, 2), 90, 0};
  s.env[0] = {10, 60, 40, 50};
  Voice v;
  v.allocate_combs(kSr);
  testing::AllocCounter allocs;
  v.trigger(48, s, 1, false, 1.0f);
  for (int n = 0; n < 12000; ++n) tick(v, s);
  v.trigger_tap(48, s, 2, false, 0.1f, kSr);
  for (int n = 0; n < 12000; ++n) tick(v, s);
  v.trigger_tap(48, s, 3, true, 0.9f, kSr);
  for (int n = 0; n < 12000; ++n) tick(v, s);
  v.release(s);
  for (int n = 0; n < 12000; ++n) tick(v, s);
  EXPECT_EQ(allocs.count(), 0u);
}

}  // namespace
}  // namespace dobrix
