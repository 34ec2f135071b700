// The optimised renderer against the plain per-sample one: the same samples, bit for bit, and no
// allocation while rendering the heaviest load.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <string>

#include "bench/engine_scenarios.h"
#include "framework/core/denormal_guard.h"
#include "testing/alloc_counter.h"

namespace dobrix {
namespace {

struct Rendered {
  bench::Played played;
  std::unique_ptr<Engine> engine;
};

Rendered render(const bench::Scenario& sc, bool reference, std::size_t block = 256) {
  varne::DenormalGuard ftz;
  auto e = std::make_unique<Engine>(bench::kRate);
  e->reference_path = reference;
  // The LFO read-out of a shown sound reads the voices' LFO states between render calls.
  e->set_shown(uint8_t(2));
  bench::Played p = bench::play(*e, sc, block, [](bool, std::size_t) {});
  return {std::move(p), std::move(e)};
}

// The states the next render call or the editor's read-outs start from must match as well.
void expect_same_states(const Engine& a, const Engine& b, const std::string& what) {
  ASSERT_EQ(std::memcmp(&a.lfo_output, &b.lfo_output, sizeof a.lfo_output), 0) << what;
  ASSERT_EQ(std::memcmp(&a.env_level, &b.env_level, sizeof a.env_level), 0) << what;
  for (std::size_t k = 0; k < a.slots.size(); ++k) {
    const Voice& x = a.slots[k];
    const Voice& y = b.slots[k];
    for (std::size_t l = 0; l < kLfos; ++l) {
      const float ox[] = {x.lfos[l].phase, x.lfos[l].output, x.lfos[l].glide,
                          x.lfos[l].hold,  x.lfos[l].origin, x.lfos[l].drift};
      const float oy[] = {y.lfos[l].phase, y.lfos[l].output, y.lfos[l].glide,
                          y.lfos[l].hold,  y.lfos[l].origin, y.lfos[l].drift};
      EXPECT_EQ(std::memcmp(ox, oy, sizeof ox), 0) << what << ": voice " << k << " LFO " << l;
      EXPECT_EQ(x.lfos[l].seed, y.lfos[l].seed) << what << ": voice " << k << " LFO " << l;
      EXPECT_EQ(x.lfos[l].fresh, y.lfos[l].fresh) << what << ": voice " << k << " LFO " << l;
    }
    EXPECT_EQ(std::memcmp(x.osc_out.data(), y.osc_out.data(), sizeof x.osc_out), 0)
        << what << ": voice " << k;
    // Phases that nobody heard run on as well.
    for (std::size_t i = 0; i < kOscs; ++i)
      EXPECT_EQ(std::memcmp(&x.oscs[i].phase, &y.oscs[i].phase, sizeof(float)), 0)
          << what << ": voice " << k << " oscillator " << i;
    for (std::size_t e = 0; e < kEnvs; ++e) {
      EXPECT_EQ(std::memcmp(&x.envs[e].level, &y.envs[e].level, sizeof(float)), 0)
          << what << ": voice " << k << " envelope " << e;
      EXPECT_EQ(x.envs[e].stage, y.envs[e].stage) << what << ": voice " << k << " envelope " << e;
    }
  }
}

// Compares bits, so that a NaN or a signed zero that differs is caught too.
void expect_same_bits(const bench::Played& a, const bench::Played& b, const std::string& what) {
  ASSERT_EQ(a.left.size(), b.left.size());
  for (std::size_t i = 0; i < a.left.size(); ++i) {
    const float x[2] = {a.left[i], a.right[i]};
    const float y[2] = {b.left[i], b.right[i]};
    ASSERT_EQ(std::memcmp(x, y, sizeof x), 0)
        << what << ": frame " << i << " optimised " << x[0] << "," << x[1] << " reference " << y[0]
        << "," << y[1];
  }
}

// Both ways give the same bits and leave the same states, and the render is not silence (which
// would pass trivially).
void expect_fast_equals_reference(const bench::Scenario& sc) {
  const Rendered fast = render(sc, false);
  const Rendered ref = render(sc, true);
  expect_same_bits(fast.played, ref.played, sc.name);
  expect_same_states(*fast.engine, *ref.engine, sc.name);
  float peak = 0.0f;
  for (float x : ref.played.left) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 0.01f) << sc.name;
}

// Pad i of the scenario's kit as a blank sound that keeps the pad's note.
// A fast engine and a reference one, in that order.
std::array<std::unique_ptr<Engine>, 2> fast_and_reference() {
  std::array<std::unique_ptr<Engine>, 2> engines = {std::make_unique<Engine>(bench::kRate),
                                                    std::make_unique<Engine>(bench::kRate)};
  engines[1]->reference_path = true;
  return engines;
}

// The two engines' outputs (engine, channel) the same to the bit, and loud enough to tell.
void expect_same_heard_output(const std::vector<float> (&out)[2][2]) {
  for (int c = 0; c < 2; ++c)
    ASSERT_EQ(std::memcmp(out[0][c].data(), out[1][c].data(), out[0][c].size() * sizeof(float)), 0)
        << "channel " << c;
  float peak = 0.0f;
  for (float x : out[1][0]) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 0.01f);
}

Sound& blank_pad(bench::Scenario& sc, int i) {
  Sound& s = sc.kit.sounds[std::size_t(i)];
  const uint8_t note = s.note;
  s = Sound::blank(i);
  s.note = note;
  return s;
}

// Notes on every pad: pad i's first at i times `stagger`, then one every `spacing` frames, each
// held for `held` frames at velocity `velocity + step * i`, on channel i % `channels`.
void pad_notes(bench::Scenario& sc, std::size_t stagger, std::size_t spacing, std::size_t held,
               float velocity, float step, int channels = 1) {
  for (int i = 0; i < kSounds; ++i) {
    const uint8_t n = sc.kit.sounds[std::size_t(i)].note;
    const auto ch = uint8_t(i % channels);
    for (std::size_t t = std::size_t(i) * stagger; t < sc.frames; t += spacing) {
      sc.add(t, bench::Event::On, ch, n, velocity + step * float(i));
      sc.add(t + held, bench::Event::Off, ch, n, 0.0f);
    }
  }
}

// Every pad a blank sound of `voices` voices whose first sine is heard dry, with no filter heard
// and a sustaining amplitude envelope, then changed by the next of `pads` in turn.
void sine_pads(bench::Scenario& sc, uint8_t voices,
               std::span<const std::function<void(Sound&)>> pads) {
  for (int i = 0; i < kSounds; ++i) {
    Sound& s = blank_pad(sc, i);
    s.voices = voices;
    s.amp = {0, 40, 90, 30};
    s.mix[0].dry = 100;
    for (Filter& f : s.filters) f.gain = 0;
    pads[std::size_t(i) % pads.size()](s);
  }
}

TEST(ReferencePath, OptimisedRenderEqualsReferenceBitForBit) {
  const bench::Scenario cases[] = {bench::busy_scenario(2.0), bench::unstable_scenario(2.0),
                                   bench::heavy_scenario(0.5), bench::light_scenario(0.5),
                                   bench::full_scenario(0.5)};
  for (const bench::Scenario& sc : cases) expect_fast_equals_reference(sc);
}

struct Route {
  ModSource source;
  ModDest dest;
  int32_t amount;
};

// Blank pads of three voices, each with a sine heard dry and a saw into the second filter, the
// slots of `routes` (every sound a different subset, so that groups are planned in different
// mixes) and then changed by `pad`; each pad's note played and released in turn, and a
// controller, the channel pressure and a kit macro moving between.
bench::Scenario routed_pads(const char* name, std::span<const Route> routes,
                            const std::function<void(Sound&)>& pad) {
  bench::Scenario sc;
  sc.name = name;
  sc.kit = Patch::initial();
  sc.frames = 48000;
  for (int i = 0; i < kSounds; ++i) {
    Sound& s = blank_pad(sc, i);
    s.voices = 3;
    s.osc[1].wave = Wave::Saw;
    s.mix[0].dry = 90;
    s.mix[1].send = {0, 100, 0, 0};
    s.filters[1].gain = 100;
    s.macros[0].value = 40 + 10 * i;
    for (std::size_t k = 0; k < routes.size(); ++k) {
      if ((k + std::size_t(i)) % 5 == 4) continue;
      s.mods[k] = ModSlot{routes[k].source, 7, routes[k].dest, routes[k].amount, 0};
    }
    pad(s);
  }
  pad_notes(sc, 500, 9000, 6000, 0.4f, 0.1f, 2);
  for (std::size_t t = 1000, r = 0; t < sc.frames; t += 2500, ++r) {
    sc.add(t, bench::Event::Cc, 0, 7, float(r % 5) / 4.0f);
    sc.add(t + 700, bench::Event::Chan, 0, 0, float(r % 3) / 2.0f);
    if (r % 3 == 0) sc.add(t + 1300, bench::Event::Macro, 0, 0, float(r % 4) / 3.0f);
  }
  sc.sort();
  return sc;
}

// Slots whose source holds within a sub-block (velocity, note, random, controllers, pressure,
// macros, and envelopes that come to rest in their sustain or idle) let the fast path plan every
// group of targets and keep their sums, while a slow envelope keeps moving the pitch and an
// unsmoothed dry level, and an LFO the level;
// controller, pressure and macro moves between render calls, releases and re-triggers must still
// give the reference's bits.
TEST(ReferencePath, PlansOnHoldingSourcesGiveTheSameBits) {
  const Route routes[] = {
      {ModSource::of(ModSourceKind::Env, 0), ModDest::of(ModDestKind::FilterFreq, 0), 30},
      {ModSource::of(ModSourceKind::Env, 1), ModDest::of(ModDestKind::MixerDry, 0), 50},
      {ModSource::of(ModSourceKind::Env, 0), ModDest::mixer_send(1, 1), 40},
      {ModSource::of(ModSourceKind::AmpEnv), ModDest::of(ModDestKind::AmpPan), 20},
      {ModSource::of(ModSourceKind::Velocity), ModDest::of(ModDestKind::EnvDecay, 0), 30},
      {ModSource::of(ModSourceKind::Cc), ModDest::of(ModDestKind::OscPitch, 0), 10},
      {ModSource::of(ModSourceKind::Aftertouch), ModDest::of(ModDestKind::FilterRes, 1), 40},
      {ModSource::of(ModSourceKind::Global, 0), ModDest::of(ModDestKind::AmpLevel), -30},
      {ModSource::of(ModSourceKind::Random), ModDest::of(ModDestKind::ModAmount, 0), 20},
      {ModSource::of(ModSourceKind::Env, 2), ModDest::of(ModDestKind::OscPitch, 1), 30},
      {ModSource::of(ModSourceKind::Env, 2), ModDest::of(ModDestKind::MixerDry, 0), -40},
      {ModSource::of(ModSourceKind::Note), ModDest::of(ModDestKind::LfoRate, 1), 30},
      {ModSource::of(ModSourceKind::Sound, 0), ModDest::of(ModDestKind::FilterPan, 0), 25},
      {ModSource::of(ModSourceKind::Gate), ModDest::of(ModDestKind::MixerPan, 1), -20},
      {ModSource::of(ModSourceKind::Env, 1), ModDest::of(ModDestKind::AmpSustain), 15},
      // Holding and moving sources into one target: its sum is taken again on every sample.
      {ModSource::of(ModSourceKind::Lfo, 0), ModDest::of(ModDestKind::AmpLevel), 15},
      {ModSource::of(ModSourceKind::Velocity), ModDest::of(ModDestKind::OscPitch, 1), -25},
      // A pan that comes to rest while the level still moves.
      {ModSource::of(ModSourceKind::Velocity), ModDest::of(ModDestKind::AmpPan), 35},
  };
  expect_fast_equals_reference(routed_pads("holding sources", routes, [](Sound& s) {
    s.amp = {0, 30, 100, 40};
    s.env[0] = {0, 20, 80, 30};  // comes to rest in its sustain
    s.env[1] = {0, 10, 0, 10};   // comes to rest idle
    s.env[2] = {0, 95, 0, 30};   // still moving while the smoothers have come to rest
  }));
}

// Sounds whose four filters are every one-stage state-variable kind (the resonance at the top on
// half of them, one drive swung in and out of the character stage and one cutoff always moving)
// give the reference's bits.
TEST(ReferencePath, StateVariableFiltersWithMovingSettingsGiveTheSameBits) {
  bench::Scenario sc;
  sc.name = "state-variable filters";
  sc.kit = Patch::initial();
  sc.frames = 24000;
  const FilterKind kinds[] = {FilterKind::Lp12, FilterKind::Hp12, FilterKind::Bp12,
                              FilterKind::Nc12};
  for (int i = 0; i < kSounds; ++i) {
    Sound& s = blank_pad(sc, i);
    s.voices = 2;
    s.amp = {0, 60, 100, 40};
    s.osc[0].wave = Wave::Saw;
    s.osc[1].wave = Wave::White;
    s.mix[0].send = {127, 90, 127, 60};
    s.mix[1].send = {40, 127, 20, 127};
    for (std::size_t f = 0; f < kFilters; ++f) {
      Filter& flt = s.filters[f];
      flt.kind = kinds[(f + std::size_t(i)) % std::size(kinds)];
      flt.freq_hz = 300.0f * float(f + 1) + 150.0f * float(i);
      flt.res = (f + std::size_t(i)) % 2 ? 127 : 40;
      flt.drive = 20;
      flt.gain = 100;
    }
    s.lfo[0].rate = 100;
    s.mods[0] = ModSlot{ModSource::of(ModSourceKind::Lfo, 0), 1,
                        ModDest::of(ModDestKind::FilterDrive, 1), 20, 0};
    s.mods[1] = ModSlot{ModSource::of(ModSourceKind::Env, 0), 1,
                        ModDest::of(ModDestKind::FilterFreq, 2), 60, 0};
    s.env[0] = {0, 90, 0, 30};
  }
  pad_notes(sc, 300, 5000, 3500, 0.5f, 0.08f);
  sc.sort();

  expect_fast_equals_reference(sc);
}

// Runs whose filters rest but for cutoffs gliding toward targets that hold, and whose mixers
// rest but for envelope banks moving dry levels or sends (one dry level falling to zero and
// back): cutoffs clamped at either end, a NaN cutoff, a muted filter with no input, drives on
// both sides of the character stage, and oscillators that send nothing beside ones that send.
TEST(ReferencePath, GlidingCutoffsAndHeldMixersGiveTheSameBits) {
  bench::Scenario sc;
  sc.name = "gliding cutoffs, held mixers";
  sc.kit = Patch::initial();
  sc.frames = 24000;
  const float freqs[] = {19000.0f, 25.0f, std::numeric_limits<float>::quiet_NaN(), 900.0f};
  for (int i = 0; i < kSounds; ++i) {
    Sound& s = blank_pad(sc, i);
    s.voices = 2;
    s.amp = {0, 70, 100, 40};
    s.osc[1].wave = Wave::White;
    s.mix[0].dry = 90;
    s.mix[0].send = {0, 0, 0, 0};
    s.mix[1].send = {127, 60, i % 2 ? 0 : 90, 40};
    s.mix[2].send = {0, 0, 0, 0};
    s.mix[2].dry = 50;
    for (std::size_t f = 0; f < kFilters; ++f) {
      Filter& flt = s.filters[f];
      flt.kind = f % 2 ? FilterKind::Bp12 : FilterKind::Lp12;
      flt.freq_hz = freqs[(f + std::size_t(i)) % std::size(freqs)];
      flt.res = int32_t(30 * f);
      flt.drive = f == 3 ? 90 : 10;
      flt.gain = f == 2 && i % 3 == 0 ? 0 : 110;
    }
    const int32_t sign = i % 2 ? -1 : 1;
    s.mods[0] = {ModSource::of(ModSourceKind::Velocity), 1,
                 ModDest::of(ModDestKind::FilterFreq, uint8_t(i % kFilters)), 90 * sign, 0};
    s.mods[1] = {ModSource::of(ModSourceKind::Velocity), 1,
                 ModDest::of(ModDestKind::FilterFreq, uint8_t((i + 1) % kFilters)), -70 * sign, 0};
    // A decaying envelope moves the first dry level down to zero (the amount offsets it) or a
    // send; the second rises again with a slow attack.
    s.env[0] = {0, 40 + 10 * i, 0, 20};
    s.env[1] = {60, 30, 0, 20};
    s.mods[2] = {ModSource::of(ModSourceKind::Env, 0), 1,
                 i < 3 ? ModDest::of(ModDestKind::MixerDry, 0) : ModDest::mixer_send(1, 2), 127, 0};
    s.mods[3] = {ModSource::of(ModSourceKind::Env, 1), 1, ModDest::of(ModDestKind::MixerDry, 0),
                 -90, 0};
  }
  pad_notes(sc, 400, 6000, 4500, 0.3f, 0.12f);
  sc.sort();

  expect_fast_equals_reference(sc);
}

// Held voices of sines alone run planned from early on: heard and unheard sines with shapes and
// pans, filters fed or idle, a wave other than a sine beside them, and old voices that a new
// note fades out while their plan holds.
TEST(ReferencePath, HeldSinesGiveTheSameBits) {
  bench::Scenario sc;
  sc.name = "held sines";
  sc.kit = Patch::initial();
  sc.frames = 30000;
  for (int i = 0; i < kSounds; ++i) {
    Sound& s = blank_pad(sc, i);
    s.voices = 1;
    s.amp = {0, 20, 90, 30};
    s.pan = int32_t(i * 25 - 60);
    s.osc[0].shape = 30 * i;
    s.osc[2].semitones = 7 + i;
    s.osc[2].shape = 90;
    s.osc[3].semitones = 60;
    s.mix[0].dry = 127;
    s.mix[0].pan = -30;
    s.mix[2].dry = 60 + 10 * i;
    s.mix[2].pan = 50;
    for (Filter& f : s.filters) f.gain = 0;
    if (i % 2 == 1) {
      // Fed filters, one of them heard.
      s.mix[1].send = {90, 0, 40, 0};
      s.filters[0].kind = FilterKind::Lp12;
      s.filters[0].freq_hz = 800.0f;
      s.filters[0].gain = 100;
    }
    if (i == 4) s.osc[1].wave = Wave::Saw;
  }
  for (int i = 0; i < kSounds; ++i) {
    const uint8_t n = sc.kit.sounds[std::size_t(i)].note;
    for (std::size_t t = std::size_t(i) * 700; t < sc.frames; t += 7000 + std::size_t(i) * 900)
      sc.add(t, bench::Event::On, 0, n, 0.5f + 0.08f * float(i));
  }
  sc.sort();

  expect_fast_equals_reference(sc);
}

// Sines that nobody hears while a planned run lasts, each pad a way for their phase steps to be
// left out and taken later: one heard again within the run (an envelope holds its dry level at
// zero only while it is high), two that fall silent at different samples, one near the largest
// increment, and old voices released or re-struck while steps are still owed.
TEST(ReferencePath, UnheardSinesOfPlannedRunsGiveTheSameBits) {
  bench::Scenario sc;
  sc.name = "unheard sines";
  sc.kit = Patch::initial();
  sc.frames = 24000;
  const auto dry_from_env = [](Sound& s, std::size_t slot, uint8_t osc, uint8_t env,
                               int32_t amount) {
    s.mods[slot] = ModSlot{ModSource::of(ModSourceKind::Env, env), 1,
                           ModDest::of(ModDestKind::MixerDry, osc), amount, 0};
  };
  const std::function<void(Sound&)> pads[] = {
      // Heard again once its envelope has fallen below half.
      [&](Sound& s) {
        s.mix[1].dry = 60;
        s.osc[1].semitones = 12;
        dry_from_env(s, 0, 1, 0, -127);
        s.env[0] = {0, 60, 0, 20};
      },
      // Silent from different samples: each owes its own count of steps.
      [&](Sound& s) {
        s.osc[1].semitones = 5;
        s.osc[2].semitones = 19;
        dry_from_env(s, 0, 1, 0, 127);
        dry_from_env(s, 1, 2, 1, 127);
        s.env[0] = {0, 25, 0, 10};
        s.env[1] = {0, 45, 0, 10};
      },
      // The increment clamped to its largest, phases near the wrap on every step.
      [&](Sound& s) {
        s.osc[1].semitones = 96;
        s.osc[2].semitones = 95;
        s.osc[3].semitones = -40;
      },
      // Unheard sines of a voice with a filter fed by the heard one and an amplitude envelope
      // still decaying into its sustain.
      [&](Sound& s) {
        s.amp = {0, 70, 60, 40};
        s.mix[0].send = {100, 0, 0, 0};
        s.filters[0].kind = FilterKind::Lp12;
        s.filters[0].freq_hz = 900.0f;
        s.filters[0].gain = 90;
        s.osc[2].semitones = 3;
      },
  };
  sine_pads(sc, 3, pads);
  for (int i = 0; i < kSounds; ++i) {
    const uint8_t n = sc.kit.sounds[std::size_t(i)].note;
    for (std::size_t t = std::size_t(i) * 400, r = 0; t < sc.frames; t += 3100, ++r) {
      const auto ch = uint8_t(r % 3);
      sc.add(t, bench::Event::On, ch, n, 0.5f + 0.08f * float(i));
      // Some notes end within a sub-block, others are struck again while they still ring.
      if (r % 2 == 0) sc.add(t + 1700 + 37 * r, bench::Event::Off, ch, n, 0.0f);
    }
  }
  sc.sort();

  expect_fast_equals_reference(sc);
}

// Unheard sines and unread LFOs of one pitch or rate that started together share their phases,
// and the values left to the end of a render call are worked out once for each run of equal
// inputs: sines of one pitch with shapes that differ, in runs broken by another pitch, and LFOs
// of one rate broken by another rate and another shape, must each still get their own bits.
TEST(ReferencePath, UnheardSinesAndLfosSharingPhasesGiveTheSameBits) {
  bench::Scenario sc;
  sc.name = "shared phases";
  sc.kit = Patch::initial();
  sc.frames = 20000;
  const std::function<void(Sound&)> pads[] = {
      // One pitch, the first shape apart from the next two.
      [](Sound& s) {
        s.osc[2].shape = 60;
        s.osc[3].shape = 60;
      },
      // One pitch and shape, a second pitch between them.
      [](Sound& s) {
        s.osc[1].shape = 40;
        s.osc[2].semitones = 7;
        s.osc[3].shape = 40;
      },
      // Every unheard sine alike, the LFOs broken by a rate and by a shape.
      [](Sound& s) {
        s.lfo[1].rate = 100;
        s.lfo[2].shape = LfoShape::Tri;
      },
  };
  sine_pads(sc, 2, pads);
  for (int i = 0; i < kSounds; ++i) {
    const uint8_t n = sc.kit.sounds[std::size_t(i)].note;
    for (std::size_t t = std::size_t(i) * 300, r = 0; t < sc.frames; t += 2900, ++r) {
      const auto ch = uint8_t(r % 2);
      sc.add(t, bench::Event::On, ch, n, 0.6f);
      if (r % 2 == 1) sc.add(t + 1500, bench::Event::Off, ch, n, 0.0f);
    }
  }
  sc.sort();

  expect_fast_equals_reference(sc);
}

// The fast path reuses results only within one run of ticks: a kit edited between render calls
// (levels, pans, mixer and filter settings, instability smoothers still gliding) must be picked
// up at once.
TEST(ReferencePath, KitEditsBetweenRenderCallsGiveTheSameBits) {
  varne::DenormalGuard ftz;
  const auto engines = fast_and_reference();
  Patch kit = Patch::initial();
  // A played sample, and slots that read a kit macro and a sound macro, so that edits of what the
  // voices' plans took from them reach the plans of later render calls.
  const auto sample_at = [](float rate) {
    std::vector<float> frames(48000);
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = float(i % 100) / 100.0f - 0.5f;
    return std::make_shared<const Sample>("wave", "", rate, std::move(frames));
  };
  for (Sound& s : kit.sounds) {
    s.instability = 60;
    s.amp.sustain = 100;
    s.voices = 3;
    s.osc[2].wave = Wave::Wav;
    s.osc[2].sample = sample_at(44100.0f);
    s.mix[2].dry = 80;
    s.mods[1] = ModSlot{ModSource::of(ModSourceKind::Global, 0), 1,
                        ModDest::of(ModDestKind::OscPitch, 0), 30, 0};
    s.mods[2] = ModSlot{ModSource::of(ModSourceKind::Sound, 0), 1,
                        ModDest::of(ModDestKind::FilterFreq, 0), 40, 0};
  }
  std::vector<float> out[2][2];
  for (int e = 0; e < 2; ++e)
    for (int c = 0; c < 2; ++c) out[e][c].assign(std::size_t(200 * 100), 0.0f);
  for (std::size_t b = 0; b < 200; ++b) {
    Sound& s = kit.sounds[b % kSounds];
    switch (b % 8) {
      case 0:
        s.level = int32_t(40 + (b * 7) % 88);
        s.pan = int32_t(b % 3) * 30 - 30;
        break;
      case 1:
        s.mix[0].dry = int32_t((b * 13) % 128);
        s.mix[0].pan = int32_t(b % 2) * 40 - 20;
        s.mix[1].send[0] = int32_t((b * 5) % 128);
        break;
      case 2:
        s.filters[0].gain = int32_t((b * 11) % 128);
        s.filters[0].pan = int32_t(b % 4) * 20 - 30;
        s.filters[1].freq_hz = 200.0f + float(b) * 50.0f;
        s.filters[1].drive = int32_t((b * 3) % 60);
        break;
      case 3:
        s.mods[0].source = ModSource::of(ModSourceKind::Lfo, 0);
        s.mods[0].dest = ModDest::of(b % 2 ? ModDestKind::MixerDry : ModDestKind::LfoRate, 0);
        s.mods[0].amount = 40;
        break;
      case 4:
        s.mods[0] = ModSlot{};
        break;
      case 5:
        // Another sample object, mostly at another rate.
        s.osc[2].sample = sample_at(b % 3 ? 22050.0f : 44100.0f);
        break;
      case 6:
        kit.macros[0].value = int32_t((b * 17) % 128);
        break;
      default:
        s.macros[0].value = int32_t((b * 23) % 128);
        break;
    }
    for (int e = 0; e < 2; ++e) {
      Engine& en = *engines[e];
      if (b % 7 == 0) en.note_on_channel(kit, 0, kit.sounds[(b / 7) % kSounds].note, 0.8f);
      if (b % 11 == 0) en.note_off_channel(kit, 0, kit.sounds[(b / 11) % kSounds].note);
      en.render(kit, std::span<float>(out[e][0].data() + b * 100, 100),
                std::span<float>(out[e][1].data() + b * 100, 100));
    }
  }
  expect_same_heard_output(out);
}

// A train's sound edited between render calls while none of its voices sounds: the next hit,
// within a call, plays the sound as it is at that call.
TEST(ReferencePath, ASoundEditedBetweenTheHitsOfATrainGivesTheSameBits) {
  varne::DenormalGuard ftz;
  const auto engines = fast_and_reference();
  Patch kit = Patch::initial();
  Sound& s = kit.sounds[0];
  const uint8_t note = s.note;
  s = Sound::blank(0);
  s.note = note;
  s.amp = {0, 4, 0, 2};
  s.mix[0].dry = 127;
  for (Filter& f : s.filters) f.gain = 0;
  constexpr std::size_t kBlock = 64;
  constexpr std::size_t kBlocks = 3000;
  std::vector<float> out[2][2];
  for (int e = 0; e < 2; ++e)
    for (int c = 0; c < 2; ++c) out[e][c].assign(kBlocks * kBlock, 0.0f);
  for (std::size_t b = 0; b < kBlocks; ++b) {
    s.mods[0] = ModSlot{ModSource::of(ModSourceKind::Lfo, 0), 1,
                        ModDest::of(ModDestKind::OscPitch, 0), b % 2 ? 60 : 0, 0};
    for (int e = 0; e < 2; ++e) {
      Engine& en = *engines[std::size_t(e)];
      if (b == 0) en.note_on_channel(kit, 0, uint8_t(note + 12), 0.9f);
      en.render(kit, std::span<float>(out[e][0].data() + b * kBlock, kBlock),
                std::span<float>(out[e][1].data() + b * kBlock, kBlock));
    }
  }
  EXPECT_GT(engines[0]->stats().hits, 3u);
  expect_same_heard_output(out);
}

// Sound 0 as a sine heard dry with the slots `mods` from slot 0 on, its note played through
// `blocks` render calls of 128 frames, `edit` changing it before each call (given its index).
// Both paths give the same bits.
void expect_same_bits_with_edits(std::initializer_list<ModSlot> mods,
                                 const std::function<void(Sound&, std::size_t)>& edit,
                                 std::size_t blocks) {
  varne::DenormalGuard ftz;
  const auto engines = fast_and_reference();
  Patch kit = Patch::initial();
  Sound& s = kit.sounds[0];
  const uint8_t note = s.note;
  s = Sound::blank(0);
  s.note = note;
  s.level = 127;
  s.amp = {0, 40, 90, 30};
  s.mix[0].dry = 100;
  for (Filter& f : s.filters) f.gain = 0;
  std::copy(mods.begin(), mods.end(), s.mods.begin());
  constexpr std::size_t kBlock = 128;
  std::vector<float> out[2][2];
  for (int e = 0; e < 2; ++e)
    for (int c = 0; c < 2; ++c) out[e][c].assign(blocks * kBlock, 0.0f);
  for (std::size_t b = 0; b < blocks; ++b) {
    edit(s, b);
    for (int e = 0; e < 2; ++e) {
      Engine& en = *engines[e];
      if (b == 0) en.note_on_channel(kit, 0, note, 0.8f);
      en.render(kit, std::span<float>(out[e][0].data() + b * kBlock, kBlock),
                std::span<float>(out[e][1].data() + b * kBlock, kBlock));
    }
  }
  expect_same_heard_output(out);
}

// The same with slot `slot` of each removal taken out before call `block`.
struct Removal {
  std::size_t block;
  std::size_t slot;
};
void expect_same_bits_with_removals(std::initializer_list<ModSlot> mods,
                                    std::initializer_list<Removal> removals, std::size_t blocks) {
  expect_same_bits_with_edits(
      mods,
      [&](Sound& s, std::size_t b) {
        for (const Removal& r : removals)
          if (r.block == b) s.mods[r.slot] = ModSlot{};
      },
      blocks);
}

// A slot taken out of a sound while its voices' offsets still move (an LFO on an envelope's
// decay keeps every tick a full one): the sums the removed slot left must not stay behind.
TEST(ReferencePath, SlotsTakenOutOfAPlayingSoundLeaveNoSums) {
  expect_same_bits_with_removals({ModSlot{ModSource::of(ModSourceKind::Lfo, 0), 1,
                                          ModDest::of(ModDestKind::EnvDecay, 0), 40, 0},
                                  ModSlot{ModSource::of(ModSourceKind::Lfo, 1), 1,
                                          ModDest::of(ModDestKind::OscPitch, 0), 50, 0},
                                  ModSlot{ModSource::of(ModSourceKind::Lfo, 1), 1,
                                          ModDest::of(ModDestKind::MixerDry, 0), -30, 0}},
                                 {{10, 1}, {20, 2}}, 40);
}

// A slot that moved another slot's amount taken out of a sound while its voices play and their
// offsets move: the held slot's amount offset falls back to zero one sample after the edit, and
// the sum it left must not stay behind.
TEST(ReferencePath, AmountSlotsTakenOutOfAPlayingSoundLeaveNoSums) {
  expect_same_bits_with_removals({ModSlot{ModSource::of(ModSourceKind::Lfo, 0), 1,
                                          ModDest::of(ModDestKind::EnvDecay, 0), 40, 0},
                                  ModSlot{ModSource::of(ModSourceKind::Velocity), 1,
                                          ModDest::of(ModDestKind::OscPitch, 0), 50, 0},
                                  ModSlot{ModSource::of(ModSourceKind::Velocity), 1,
                                          ModDest::of(ModDestKind::ModAmount, 1), -70, 0}},
                                 {{10, 2}}, 30);
}

// The envelopes' stage times are kept while their settings and the rate hold: stage settings
// edited between render calls while the offsets move on every sample (an LFO on an envelope's
// decay keeps every tick a full one) must be picked up at once, the amplitude envelope's too.
TEST(ReferencePath, EnvelopeEditsWhileOffsetsMoveGiveTheSameBits) {
  expect_same_bits_with_edits({ModSlot{ModSource::of(ModSourceKind::Lfo, 0), 1,
                                       ModDest::of(ModDestKind::EnvDecay, 0), 40, 0},
                               ModSlot{ModSource::of(ModSourceKind::Env, 0), 1,
                                       ModDest::of(ModDestKind::OscPitch, 0), 30, 0}},
                              [](Sound& s, std::size_t b) {
                                if (b == 0) s.env[0] = {5, 70, 60, 40};
                                if (b % 4 == 1) s.amp.decay = int32_t(30 + (b * 7) % 60);
                                if (b % 4 == 2) s.env[0].decay = int32_t(40 + (b * 11) % 60);
                                if (b % 4 == 3) s.env[0].sustain = int32_t((b * 13) % 100);
                                if (b % 8 == 0) s.amp.sustain = int32_t(60 + (b * 5) % 60);
                              },
                              40);
}

// While the offsets move on every sample (an LFO on an envelope's decay), the sums of slots whose
// source and amount held since the last sample are kept, and only the targets that a changed
// slot writes are summed again: held sources alone, before and after moving ones into one
// target, envelopes that come to rest and move again (a sampled LFO steps one's sustain), the
// amplitude envelope resting in its sustain, and amounts that slots move while the source holds.
TEST(ReferencePath, HeldSlotsWhileOffsetsMoveGiveTheSameBits) {
  const Route routes[] = {
      {ModSource::of(ModSourceKind::Lfo, 0), ModDest::of(ModDestKind::EnvDecay, 3), 40},
      {ModSource::of(ModSourceKind::Velocity), ModDest::of(ModDestKind::FilterFreq, 1), 30},
      {ModSource::of(ModSourceKind::Velocity), ModDest::of(ModDestKind::OscPitch, 0), 20},
      {ModSource::of(ModSourceKind::Lfo, 1), ModDest::of(ModDestKind::OscPitch, 0), 10},
      {ModSource::of(ModSourceKind::Lfo, 1), ModDest::of(ModDestKind::MixerDry, 0), -30},
      {ModSource::of(ModSourceKind::Cc), ModDest::of(ModDestKind::MixerDry, 0), 25},
      {ModSource::of(ModSourceKind::Env, 0), ModDest::of(ModDestKind::AmpPan), 30},
      {ModSource::of(ModSourceKind::Env, 0), ModDest::of(ModDestKind::OscPitch, 1), 15},
      {ModSource::of(ModSourceKind::Random), ModDest::of(ModDestKind::OscPitch, 1), 35},
      {ModSource::of(ModSourceKind::Lfo, 2), ModDest::of(ModDestKind::EnvSustain, 1), 60},
      {ModSource::of(ModSourceKind::Env, 1), ModDest::of(ModDestKind::FilterFreq, 1), 45},
      {ModSource::of(ModSourceKind::AmpEnv), ModDest::of(ModDestKind::FilterRes, 1), 40},
      {ModSource::of(ModSourceKind::Lfo, 3), ModDest::of(ModDestKind::ModAmount, 1), 50},
      {ModSource::of(ModSourceKind::Env, 1), ModDest::of(ModDestKind::ModAmount, 5), -60},
      {ModSource::of(ModSourceKind::Aftertouch), ModDest::of(ModDestKind::ModAmount, 6), 40},
      {ModSource::of(ModSourceKind::Global, 0), ModDest::of(ModDestKind::OscShape, 0), 30},
      {ModSource::of(ModSourceKind::Note), ModDest::of(ModDestKind::FilterFreq, 1), -20},
  };
  expect_fast_equals_reference(routed_pads("held slots", routes, [](Sound& s) {
    s.amp = {0, 20, 100, 40};
    s.env[0] = {0, 20, 80, 30};  // comes to rest in its sustain
    s.env[1] = {0, 15, 50, 30};  // rests in a sustain that the sampled LFO steps
    s.env[3] = {0, 60, 40, 30};
    s.lfo[2].shape = LfoShape::Sh;
    s.lfo[2].rate = 50;
  }));
}

// Filter states, the outputs kept for the next sample and whether the voice sounds.
void lanes_expect_same_voices(const Engine& a, const Engine& b, const std::string& what) {
  for (std::size_t k = 0; k < a.slots.size(); ++k) {
    const Voice& x = a.slots[k];
    const Voice& y = b.slots[k];
    EXPECT_EQ(x.active, y.active) << what << ": voice " << k;
    EXPECT_EQ(x.sounded, y.sounded) << what << ": voice " << k;
    EXPECT_EQ(x.fade_left, y.fade_left) << what << ": voice " << k;
    const float ox[] = {x.out[0], x.out[1], x.pre_fade[0], x.pre_fade[1]};
    const float oy[] = {y.out[0], y.out[1], y.pre_fade[0], y.pre_fade[1]};
    EXPECT_EQ(std::memcmp(ox, oy, sizeof ox), 0) << what << ": voice " << k;
    EXPECT_EQ(std::memcmp(x.filter_out.data(), y.filter_out.data(), sizeof x.filter_out), 0)
        << what << ": voice " << k;
    for (std::size_t f = 0; f < kFilters; ++f)
      EXPECT_EQ(
          std::memcmp(x.filters[f].svf.data(), y.filters[f].svf.data(), sizeof x.filters[f].svf), 0)
          << what << ": voice " << k << " filter " << f;
  }
}

// Both ways in host blocks of each size: the same bits, states and voices.
void expect_lanes_equal_reference(const bench::Scenario& sc,
                                  std::initializer_list<std::size_t> blocks) {
  for (const std::size_t block : blocks) {
    const std::string what = sc.name + ", block " + std::to_string(block);
    const Rendered fast = render(sc, false, block);
    const Rendered ref = render(sc, true, block);
    expect_same_bits(fast.played, ref.played, what);
    expect_same_states(*fast.engine, *ref.engine, what);
    lanes_expect_same_voices(*fast.engine, *ref.engine, what);
  }
}

// Notes of `note` from frame `start` to the scenario's end, of velocities in a cycle of ten, at
// uneven distances of `gap` samples and up to `spread` more; every third one is released `held`
// samples and a few more after its start.
void uneven_notes(bench::Scenario& sc, uint8_t note, std::size_t start, std::size_t gap,
                  std::size_t spread, std::size_t held) {
  std::size_t t = start;
  for (std::size_t r = 0; t < sc.frames; ++r) {
    sc.add(t, bench::Event::On, 0, note, 0.3f + 0.07f * float(r % 10));
    if (r % 3 == 0) sc.add(t + held + 13 * r, bench::Event::Off, 0, note, 0.0f);
    t += gap + (r * 53) % spread;
  }
}

// Up to eight voices of one sound with no chains tick side by side with their filters in lanes:
// voices of different velocities start and end at every offset within a sub-block, steal fades
// end inside one, the cutoff moves on some voices only, a drive swings in and out of the
// character stage, one filter is of a kind that does not step in lanes and one has a cutoff that
// is not a number (its steps are not finite and reset it); the held voices of a plain third pad
// come to rest and go on planned within a sub-block. Each block size gives the reference's bits
// and states.
TEST(ReferencePath, VoicesOfOneSoundSideBySideGiveTheSameBits) {
  bench::Scenario sc;
  sc.name = "voices side by side";
  sc.kit = Patch::initial();
  sc.frames = 12000;
  struct LanesFilter {
    FilterKind kind;
    float freq_hz;
    int32_t res;
  };
  const LanesFilter filters[2][kFilters] = {
      {{FilterKind::Lp12, 900.0f, 90},
       {FilterKind::Hp24, 2500.0f, 127},
       {FilterKind::Lp24, 400.0f, 20},
       {FilterKind::Nc12, 1200.0f, 60}},
      {{FilterKind::Bp12, 700.0f, 100},
       {FilterKind::Lpac, 1500.0f, 50},
       {FilterKind::Hp12, std::numeric_limits<float>::quiet_NaN(), 10},
       {FilterKind::Lp24, 3000.0f, 127}},
  };
  for (int i = 0; i < 2; ++i) {
    Sound& s = blank_pad(sc, i);
    s.voices = 8;
    s.amp = {0, 40, i == 0 ? 90 : 0, 12};
    s.osc[0].wave = Wave::Saw;
    s.osc[1].wave = Wave::White;
    s.mix[0].send = {127, 90, 127, 60};
    s.mix[1].send = {30, 127, 0, 127};
    for (std::size_t f = 0; f < kFilters; ++f) {
      Filter& flt = s.filters[f];
      flt.kind = filters[i][f].kind;
      flt.freq_hz = filters[i][f].freq_hz;
      flt.res = filters[i][f].res;
      flt.drive = 20;
      flt.gain = f == 3 ? 0 : 110;
    }
    s.lfo[0].rate = 90;
    s.mods[0] = ModSlot{ModSource::of(ModSourceKind::Lfo, 0), 1,
                        ModDest::of(ModDestKind::FilterDrive, 0), 25, 0};
    // Only loud voices move the cutoff.
    s.mods[1] = ModSlot{ModSource::of(ModSourceKind::Env, 0), 1,
                        ModDest::of(ModDestKind::FilterFreq, 1), 50, 0};
    s.mods[2] = ModSlot{ModSource::of(ModSourceKind::Velocity), 1,
                        ModDest::of(ModDestKind::ModAmount, 1), -60, 0};
    s.env[0] = {0, 70, 0, 20};
  }
  Sound& plain = blank_pad(sc, 2);
  plain.voices = 4;
  plain.amp = {0, 5, 100, 20};
  plain.mix[0].send = {100, 0, 0, 0};
  plain.filters[0].kind = FilterKind::Lp12;
  plain.filters[0].freq_hz = 800.0f;
  plain.filters[0].gain = 110;
  for (std::size_t r = 0; r < 4; ++r) {
    const std::size_t t = 200 + 1111 * r;
    sc.add(t, bench::Event::On, 1, plain.note, 0.5f + 0.1f * float(r));
    sc.add(t + 7000, bench::Event::Off, 1, plain.note, 0.0f);
  }
  // Notes of either pad at uneven distances: more than eight at once steal, taps end early.
  for (int i = 0; i < 2; ++i)
    uneven_notes(sc, sc.kit.sounds[std::size_t(i)].note, std::size_t(i) * 37, 90, 410, 400);
  sc.sort();

  expect_lanes_equal_reference(sc, {1, 45, 256});
}

// Voices side by side that each owe the steps of up to four unheard sines: every oscillator a
// sine of its own pitch, the first heard dry until an envelope takes it away, the others never
// heard, so that the group's owed lanes fill from one to four registers, and notes of either pad
// that end or steal within sub-blocks leave the voices owing unequal counts of steps.
TEST(ReferencePath, UnheardSinesOfVoicesSideBySideGiveTheSameBits) {
  bench::Scenario sc;
  sc.name = "unheard sines side by side";
  sc.kit = Patch::initial();
  sc.frames = 9000;
  for (int i = 0; i < 2; ++i) {
    Sound& s = blank_pad(sc, i);
    s.voices = 8;
    s.amp = {0, 30, 70, 15};
    for (std::size_t o = 0; o < kOscs; ++o) s.osc[o].semitones = int32_t(5 * o + 7 * i) - 12;
    s.osc[3].semitones = 90;
    s.mix[0].dry = 100;
    for (Filter& f : s.filters) f.gain = 0;
    s.mods[0] = ModSlot{ModSource::of(ModSourceKind::Env, 0), 1,
                        ModDest::of(ModDestKind::MixerDry, 0), -127, 0};
    s.env[0] = {0, 20 + 30 * i, 100, 10};
  }
  for (int i = 0; i < 2; ++i)
    uneven_notes(sc, sc.kit.sounds[std::size_t(i)].note, std::size_t(i) * 23, 60, 300, 500);
  sc.sort();

  expect_lanes_equal_reference(sc, {1, 45, 256});
}

// Voices side by side whose heard sine's or triangle's pitch or FM moves leave its waves, mix and
// filter inputs owed through a run and take them at its end: a pitch envelope heard dry and
// through filters of which some get no input (calm while silent), through filters whose
// smoothers still glide; FM of either law and of both from sines beside it, with through-zero FM
// driving the increment below zero and, without it, held at zero; an envelope moving the dry
// level while a pitch envelope comes to rest within a run (the wave is then planned after its
// owed steps), and an oscillator beside the owed one turning from unheard to heard.
// Notes start, steal and end within sub-blocks of every size. Each pad's first oscillator has
// the wave `wave`; triangles take shapes that move the peak to either end.
bench::Scenario owed_waves(Wave wave) {
  bench::Scenario sc;
  sc.name = "owed waves";
  sc.kit = Patch::initial();
  sc.frames = 12000;
  const auto env = [](uint8_t e) { return ModSource::of(ModSourceKind::Env, e); };
  const ModSource velocity = ModSource::of(ModSourceKind::Velocity);
  for (int i = 0; i < kSounds; ++i) {
    Sound& s = blank_pad(sc, i);
    s.voices = 8;
    s.amp = {0, 50, 100, 20};
    s.osc[0].wave = wave;
    s.osc[0].shape = wave == Wave::Sin ? 30 : 127 * (i % 3) / 2;
    s.osc[0].semitones = -12 + 7 * i;
    s.mix[0].dry = 110;
    s.mix[0].send = {127, 90, 0, 0};
    for (std::size_t f = 0; f < kFilters; ++f) {
      s.filters[f].kind = f % 2 == 0 ? FilterKind::Lp12 : FilterKind::Bp12;
      s.filters[f].freq_hz = 300.0f + 900.0f * float(f);
      s.filters[f].res = 40;
      s.filters[f].gain = 120;
    }
    s.env[0] = {0, 30 + 8 * i, 0, 10};
    s.mods[0] = ModSlot{env(0), 1, ModDest::of(ModDestKind::OscPitch, 0), 60, 0};
    // The cutoff smoothers glide toward a target the velocity moves.
    s.mods[1] = ModSlot{velocity, 1, ModDest::of(ModDestKind::FilterFreq, 1), 30, 0};
  }
  // FM of each law from a heard sine beside it, its depth moved by an envelope; on the first
  // pad, linear FM from another sine as well.
  for (int i = 1; i <= 2; ++i) {
    Sound& s = sc.kit.sounds[std::size_t(i)];
    s.osc[1].semitones = 19;
    s.mix[1].dry = 20;
    s.fm[0].slots[0] = FmSlot{FmSource::osc(1, i == 1 ? FmLaw::Exp : FmLaw::Linear), 70};
    s.env[1] = {0, 45, 20, 10};
    s.mods[2] = ModSlot{env(1), 1, ModDest::fm_amount(0, 0), 50, 0};
  }
  {
    // A saw beside the owed wave, heard dry only once a decaying envelope lets its dry level up
    // from 0: within a run it turns from unheard to heard.
    Sound& s = sc.kit.sounds[0];
    s.osc[1].wave = Wave::Saw;
    s.mix[1].dry = 30;
    s.env[1] = {0, 15, 0, 10};
    s.mods[2] = ModSlot{env(1), 1, ModDest::of(ModDestKind::MixerDry, 1), -127, 0};
  }
  sc.kit.sounds[1].osc[2].semitones = 5;
  sc.kit.sounds[1].fm[0].slots[1] = FmSlot{FmSource::osc(2, FmLaw::Linear), 45};
  // Linear FM deep enough to take the increment below zero, through zero and held at zero.
  for (int i = 3; i <= 4; ++i) {
    Sound& s = sc.kit.sounds[std::size_t(i)];
    s.osc[1].semitones = -5;
    s.fm[0].slots[0] = FmSlot{FmSource::osc(1, FmLaw::Linear), 127};
    s.fm[0].through_zero = i == 3;
    s.osc[0].semitones = -40;
  }
  {
    Sound& s = sc.kit.sounds[5];
    // The dry level moved by an envelope and a pitch envelope that soon rests.
    s.env[0] = {0, 8, 0, 10};
    s.env[2] = {0, 60, 0, 10};
    s.mods[2] = ModSlot{env(2), 1, ModDest::of(ModDestKind::MixerDry, 0), -90, 0};
  }
  for (int i = 0; i < kSounds; ++i)
    uneven_notes(sc, sc.kit.sounds[std::size_t(i)].note, std::size_t(i) * 29, 70, 380, 300);
  sc.sort();
  return sc;
}

TEST(ReferencePath, WavesOwedThroughARunGiveTheSameBits) {
  for (const Wave wave : {Wave::Sin, Wave::Tri}) {
    SCOPED_TRACE(wave == Wave::Sin ? "sines" : "triangles");
    expect_lanes_equal_reference(owed_waves(wave), {1, 45, 256});
  }
}

// Voices of one sound side by side whose chains all run into earlier filters: each target steps
// after its sources through the run, its chained input a sample late. Targets of state-variable
// and other kinds, two chains into one target that chains on itself, and targets of a gain that
// swings to 0, whose running test then waits on the chained input, while their sources fall
// silent (their input and gain taken by decaying envelopes); notes end and steal within
// sub-blocks. Driven filters step sample by sample in groups (those between two filters that step
// in lanes), their character stages together: chains within a group, from a group into a filter
// in lanes and back, a group that takes in or leaves a filter whose drive swings across the
// character stage's threshold. Each block size gives the reference's bits and states.
TEST(ReferencePath, LateChainsOfVoicesSideBySideGiveTheSameBits) {
  using K = FilterKind;
  constexpr int kNone = -1;
  struct ChainedPad {
    K kinds[kFilters];
    int chain[kFilters];
    int32_t gain[kFilters];
    // A target of gain 0 that hears only its chains, with a gain that an LFO swings up from 0
    // or none, and a source whose send and gain decaying envelopes give.
    int muted = kNone;
    bool swung = false;
    int fading = kNone;
    int32_t drive[kFilters] = {20, 20, 20, 20};
  };
  const ChainedPad pads[] = {
      // 3 into 1, a kind that does not step in lanes.
      {{K::Lp24, K::Lpac, K::CmbPos, K::Bp12}, {kNone, kNone, kNone, 1}, {110, 100, 90, 80}},
      // 2 into 0 and 3 into 1, both state-variable targets.
      {{K::Lp12, K::Hp24, K::Lpac, K::Bp12}, {kNone, kNone, 0, 1}, {100, 100, 70, 60}},
      // 2 and 3 into 1, which goes on into 0.
      {{K::Bp12, K::Lp24, K::Nc12, K::CmbPos}, {kNone, 0, 1, 1}, {110, 90, 80, 70}},
      // 2 into 0 of gain 0 (its test always waits on its input), the source fading.
      {.kinds = {K::Lp12, K::Lp24, K::Hp12, K::Lp24},
       .chain = {kNone, kNone, 0, kNone},
       .gain = {0, 100, 0, 0},
       .muted = 0,
       .fading = 2},
      // 3 into 1 of a gain swung up from 0, the source fading.
      {.kinds = {K::Lp24, K::Lpac, K::Bp12, K::Hp12},
       .chain = {kNone, kNone, kNone, 1},
       .gain = {90, 0, 0, 0},
       .muted = 1,
       .swung = true,
       .fading = 3},
      // Driven: one group of four, 3 into 1 within it.
      {.kinds = {K::Lp24, K::Lpac, K::CmbPos, K::Bp12},
       .chain = {kNone, kNone, kNone, 1},
       .gain = {100, 90, 80, 70},
       .drive = {40, 30, 50, 40}},
      // Driven groups {3, 2} and {0} around 1 in lanes: 3 into 1 and 1 into 0, 2 into 0.
      {.kinds = {K::Lpac, K::Lp12, K::CmbPos, K::Lppg},
       .chain = {kNone, 0, 0, 1},
       .gain = {100, 90, 80, 70},
       .drive = {60, 0, 45, 35}},
      // 3 into 2 within a group, 2 into 1 in lanes, 1 into 0, whose drive swings across the
      // threshold.
      {.kinds = {K::Lp24, K::Hp12, K::Bp12, K::Lpac},
       .chain = {kNone, 0, 1, 2},
       .gain = {100, 90, 80, 70},
       .drive = {26, 10, 40, 70}},
  };
  // As many kits as the pads take, a pad to a sound.
  for (int first = 0; first < int(std::size(pads)); first += kSounds) {
    bench::Scenario sc;
    sc.name = "late chains side by side";
    sc.kit = Patch::initial();
    sc.frames = 9000;
    for (int i = first; i < std::min(first + kSounds, int(std::size(pads))); ++i) {
      const ChainedPad& pad = pads[i];
      Sound& s = blank_pad(sc, i - first);
      s.voices = 6;
      s.amp = {0, 40, 80, 12};
      s.osc[0].wave = Wave::Saw;
      s.osc[1].wave = Wave::White;
      for (std::size_t f = 0; f < kFilters; ++f) {
        Filter& flt = s.filters[f];
        flt.kind = pad.kinds[f];
        flt.freq_hz = 600.0f + 800.0f * float(f);
        flt.res = 30 + 20 * int32_t(f);
        flt.drive = pad.drive[f];
        flt.gain = pad.gain[f];
        if (pad.chain[f] != kNone) flt.chain = uint8_t(pad.chain[f]);
        const bool fed = int(f) != pad.muted && int(f) != pad.fading;
        s.mix[0].send[f] = fed ? 127 - 20 * int32_t(f) : 0;
        s.mix[1].send[f] = fed ? 30 + 25 * int32_t(f) : 0;
      }
      s.lfo[0].rate = 90;
      s.mods[0] = ModSlot{ModSource::of(ModSourceKind::Lfo, 0), 1,
                          ModDest::of(ModDestKind::FilterDrive, 0), 25, 0};
      s.mods[1] = ModSlot{ModSource::of(ModSourceKind::Env, 0), 1,
                          ModDest::of(ModDestKind::FilterFreq, 1), 50, 0};
      s.env[0] = {0, 70, 0, 20};
      if (pad.swung) {
        s.lfo[1].rate = 110;
        s.mods[2] = ModSlot{ModSource::of(ModSourceKind::Lfo, 1), 1,
                            ModDest::of(ModDestKind::FilterGain, uint8_t(pad.muted)), 40, 0};
      }
      if (pad.fading != kNone) {
        const auto f = uint8_t(pad.fading);
        s.env[1] = {0, 30, 0, 10};
        s.mods[3] =
            ModSlot{ModSource::of(ModSourceKind::Env, 1), 1, ModDest::mixer_send(0, f), 127, 0};
        s.env[2] = {0, 60, 0, 10};
        s.mods[4] = ModSlot{ModSource::of(ModSourceKind::Env, 2), 1,
                            ModDest::of(ModDestKind::FilterGain, f), 127, 0};
      }
      uneven_notes(sc, s.note, std::size_t(i) * 29, 150, 700, 400);
    }
    sc.sort();

    expect_lanes_equal_reference(sc, {1, 45, 256});
  }
}

// Cutoffs that slots move on one filter, on two or more (whose powers go side by side) and on
// all four, with and without a chain, from LFOs and from envelopes that reach zero (a filter of
// zero offset among moving ones) or push the cutoff past its range: each block size gives the
// reference's bits and states.
TEST(ReferencePath, CutoffsMovedOnSomeFiltersGiveTheSameBits) {
  struct CutoffPad {
    unsigned moved;  // bit f: a slot moves the cutoff of filter f
    bool chained;    // filter 3 chains into filter 1
    int32_t amount;
  };
  const CutoffPad pads[] = {{0b0001, false, 40}, {0b0011, false, -60}, {0b0111, true, 90},
                            {0b1111, true, 127},  {0b1010, true, -127}, {0b0101, false, 70}};
  bench::Scenario sc;
  sc.name = "cutoffs moved on some filters";
  sc.kit = Patch::initial();
  sc.frames = 9000;
  for (int i = 0; i < kSounds; ++i) {
    const CutoffPad& pad = pads[i];
    Sound& s = blank_pad(sc, i);
    s.voices = 5;
    s.amp = {0, 40, 80, 12};
    s.osc[0].wave = Wave::Saw;
    s.osc[1].wave = Wave::White;
    const FilterKind kinds[kFilters] = {FilterKind::Lp12, FilterKind::Lp24, FilterKind::Bp12,
                                        FilterKind::Hp12};
    for (std::size_t f = 0; f < kFilters; ++f) {
      Filter& flt = s.filters[f];
      flt.kind = kinds[f];
      flt.freq_hz = 300.0f + 1700.0f * float(f);
      flt.res = 40;
      flt.gain = 100 - 10 * int32_t(f);
      s.mix[0].send[f] = 100;
      s.mix[1].send[f] = 40;
    }
    if (pad.chained) s.filters[3].chain = 1;
    s.lfo[0].rate = 95;
    s.lfo[1].rate = 70;
    // An envelope that falls to zero and stays there, and one that sustains.
    s.env[0] = {0, 30, 0, 10};
    s.env[1] = {10, 50, 60, 20};
    const ModSource sources[3] = {ModSource::of(ModSourceKind::Lfo, 0),
                                  ModSource::of(ModSourceKind::Env, 0),
                                  ModSource::of(ModSourceKind::Lfo, 1)};
    std::size_t slot = 0;
    for (std::size_t f = 0; f < kFilters; ++f) {
      if (!(pad.moved & (1u << f))) continue;
      s.mods[slot] = ModSlot{sources[(f + std::size_t(i)) % 3], 1,
                             ModDest::of(ModDestKind::FilterFreq, uint8_t(f)), pad.amount, 0};
      ++slot;
    }
    uneven_notes(sc, s.note, std::size_t(i) * 31, 170, 650, 500);
  }
  sc.sort();

  expect_lanes_equal_reference(sc, {1, 45, 256});
}

// Voices of one sound side by side whose filters are of the kinds that do not step in lanes, all
// driven into the character stage (one drive swinging in and out of it, two kinds oversampled):
// their character stages run side by side across the voices, with the reference's bits and
// states at each block size.
TEST(ReferencePath, DrivenVoicesSideBySideGiveTheSameBits) {
  bench::Scenario sc;
  sc.name = "driven voices side by side";
  sc.kit = Patch::initial();
  sc.frames = 9000;
  Sound& s = blank_pad(sc, 0);
  s.voices = 6;
  s.amp = {0, 40, 80, 12};
  s.osc[0].wave = Wave::Saw;
  s.osc[1].wave = Wave::White;
  s.mix[0].send = {127, 90, 127, 60};
  s.mix[1].send = {30, 127, 10, 127};
  const FilterKind kinds[kFilters] = {FilterKind::Lpac, FilterKind::CmbPos, FilterKind::Lpms,
                                      FilterKind::Lppg};
  const int32_t drives[kFilters] = {30, 90, 127, 60};
  for (std::size_t f = 0; f < kFilters; ++f) {
    Filter& flt = s.filters[f];
    flt.kind = kinds[f];
    flt.freq_hz = 500.0f + 700.0f * float(f);
    flt.res = 40 + 25 * int32_t(f);
    flt.drive = drives[f];
    flt.gain = 100;
  }
  s.lfo[0].rate = 90;
  s.mods[0] = ModSlot{ModSource::of(ModSourceKind::Lfo, 0), 1,
                      ModDest::of(ModDestKind::FilterDrive, 0), 40, 0};
  s.mods[1] = ModSlot{ModSource::of(ModSourceKind::Env, 0), 1,
                      ModDest::of(ModDestKind::FilterFreq, 1), 50, 0};
  s.env[0] = {0, 70, 0, 20};
  uneven_notes(sc, s.note, 0, 120, 380, 500);
  sc.sort();

  expect_lanes_equal_reference(sc, {1, 45, 256});
}

// A filter that stops running in some voices of a group (its input falls silent at a muted
// gain) keeps its state there and gives +0, while it steps in the voices that still feed it:
// after every render call the side-by-side voices keep the reference's outputs and states.
TEST(ReferencePath, FiltersThatStopInSomeVoicesOfAGroupGiveNothing) {
  varne::DenormalGuard ftz;
  const auto engines = fast_and_reference();
  bench::Scenario sc;
  sc.kit = Patch::initial();
  Sound& s = blank_pad(sc, 0);
  s.voices = 4;
  s.amp = {0, 40, 127, 20};
  s.osc[0].wave = Wave::Saw;
  s.mix[0].send = {127, 0, 0, 0};
  // Filter 0 runs all along; filter 2 runs, unheard, while a decaying envelope feeds it.
  const FilterKind kinds[kFilters] = {FilterKind::Lp12, FilterKind::Lp24, FilterKind::Bp12,
                                      FilterKind::Hp12};
  for (std::size_t f = 0; f < kFilters; ++f) {
    s.filters[f].kind = kinds[f];
    s.filters[f].freq_hz = 700.0f + 500.0f * float(f);
    s.filters[f].res = 60;
    s.filters[f].gain = f == 0 ? 110 : 0;
  }
  s.env[0] = {0, 30, 0, 10};
  s.mods[0] = ModSlot{ModSource::of(ModSourceKind::Env, 0), 1, ModDest::mixer_send(0, 2), 127, 0};
  // A swaying pan keeps every voice from being planned whole, so that they stay side by side.
  s.lfo[0].rate = 80;
  s.mods[1] = ModSlot{ModSource::of(ModSourceKind::Lfo, 0), 1,
                      ModDest::of(ModDestKind::FilterPan, 0), 20, 0};
  const Patch& kit = sc.kit;
  std::vector<float> out[2][2];
  for (auto& channels : out)
    for (auto& channel : channels) channel.assign(100, 0.0f);
  for (std::size_t b = 0; b < 60; ++b) {
    for (int e = 0; e < 2; ++e) {
      Engine& en = *engines[e];
      // Held notes 900 samples apart: their envelopes end at different times.
      if (b % 9 == 0 && b < 36) en.note_on_channel(kit, uint8_t(b / 9), s.note, 0.9f);
      en.render(kit, std::span<float>(out[e][0]), std::span<float>(out[e][1]));
    }
    const std::string what = "block " + std::to_string(b);
    for (int c = 0; c < 2; ++c)
      EXPECT_EQ(std::memcmp(out[0][c].data(), out[1][c].data(), 100 * sizeof(float)), 0) << what;
    lanes_expect_same_voices(*engines[0], *engines[1], what);
    if (HasFailure()) break;
  }
}

// Filters that run with nothing to filter rest through whole runs, each kind with its resting
// output (the input itself for the high-pass and notch kinds), while a filter of the same voices
// that an envelope's send feeds once it has risen steps beside them: each block size gives the
// reference's bits, outputs and states.
TEST(ReferencePath, FiltersRestingThroughARunGiveTheirRestingOutput) {
  bench::Scenario sc;
  sc.name = "resting filters";
  sc.kit = Patch::initial();
  sc.frames = 12000;
  const FilterKind kinds[kFilters] = {FilterKind::Hp12, FilterKind::Lp12, FilterKind::Nc12,
                                      FilterKind::Hp24};
  Sound& s = blank_pad(sc, 0);
  s.voices = 4;
  s.amp = {0, 50, 100, 20};
  s.osc[0].wave = Wave::Saw;
  s.mix[0].dry = 100;
  s.mix[0].send = {0, 0, 0, 0};
  for (std::size_t f = 0; f < kFilters; ++f) {
    s.filters[f].kind = kinds[f];
    s.filters[f].freq_hz = 600.0f + 900.0f * float(f);
    s.filters[f].res = 40;
    s.filters[f].gain = 110;
  }
  // Filter 1 is fed once an envelope has risen: a voice whose filter 1 has come to rest since its
  // last note starts it again within a run.
  s.env[0] = {30, 20, 0, 10};
  s.mods[0] = ModSlot{ModSource::of(ModSourceKind::Env, 0), 1, ModDest::mixer_send(0, 1), 127, 0};
  const uint8_t n = s.note;
  for (std::size_t t = 0, r = 0; t < sc.frames; t += 700 + (r * 61) % 300, ++r) {
    sc.add(t, bench::Event::On, 0, n, 0.4f + 0.05f * float(r % 12));
    if (r % 4 == 1) sc.add(t + 250, bench::Event::Off, 0, n, 0.0f);
  }
  sc.sort();

  expect_lanes_equal_reference(sc, {1, 64, 256});
}

TEST(ReferencePath, FullLoadAllocatesNothingAfterTheFirstBlock) {
  varne::DenormalGuard ftz;
  const bench::Scenario sc = bench::full_scenario(2.0);
  auto e = std::make_unique<Engine>(bench::kRate);
  testing::AllocCounter counter;
  std::size_t blocks = 0;
  std::size_t after_first = 0;
  bench::play(*e, sc, 256, [&](bool before, std::size_t) {
    if (before && blocks++ == 1) after_first = counter.count();
    if (!before && blocks > 1) {
      EXPECT_EQ(counter.count(), after_first) << "block " << blocks;
    }
  });
  EXPECT_GT(blocks, 2u);
}

}  // namespace
}  // namespace dobrix
