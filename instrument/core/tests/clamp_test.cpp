/*
 * Pins down what clamp does to sounds and kits. Numbers go to the nearest limit, while references
 * and controller numbers with no valid neighbour are cleared. Clamping a kit also fills in blank
 * macro names, which clamping a sound alone leaves as they are. Beyond the tables of single cases,
 * random damage checks that a second clamp changes nothing, and an allocation counter checks that
 * clamping stays off the heap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "instrument/core/patch.h"
#include "testing/alloc_counter.h"

namespace dobrix {
namespace {

// `mutate` damages a blank sound and `check` looks at it after the clamp; `what` labels a failure.
struct SoundCase {
  const char* what;
  std::function<void(Sound&)> mutate;
  std::function<void(const Sound&)> check;
};

TEST(Clamp, SoundEdgeCases) {
  using K = ModDestKind;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<SoundCase> cases = {
      {"voices 0", [](Sound& s) { s.voices = 0; }, [](const Sound& s) { EXPECT_EQ(s.voices, 1); }},
      {"voices 9", [](Sound& s) { s.voices = 9; }, [](const Sound& s) { EXPECT_EQ(s.voices, 8); }},
      {"voices 255", [](Sound& s) { s.voices = 255; },
       [](const Sound& s) { EXPECT_EQ(s.voices, 8); }},
      {"note 200", [](Sound& s) { s.note = 200; }, [](const Sound& s) { EXPECT_EQ(s.note, 127); }},
      {"note 0 stays", [](Sound& s) { s.note = 0; }, [](const Sound& s) { EXPECT_EQ(s.note, 0); }},
      {"levels and pan",
       [](Sound& s) { s.level = -5, s.vel_level = 500, s.pan = -64, s.instability = 128; },
       [](const Sound& s) {
         EXPECT_EQ(s.level, 0);
         EXPECT_EQ(s.vel_level, 127);
         // Pan is symmetric, -63 to 63, so -64 is already one step outside.
         EXPECT_EQ(s.pan, -63);
         EXPECT_EQ(s.instability, 127);
       }},
      {"oscillator tuning",
       [](Sound& s) { s.osc[3].semitones = 61, s.osc[3].cents = -101, s.osc[3].shape = -1; },
       [](const Sound& s) {
         EXPECT_EQ(s.osc[3].semitones, 60);
         EXPECT_EQ(s.osc[3].cents, -100);
         EXPECT_EQ(s.osc[3].shape, 0);
       }},
      {"macro cc 0, 128, 255 become none; 127 stays",
       [](Sound& s) {
         // An assignable controller is 1 to 127. Anything else is cleared rather than moved to the
         // nearest number, which would bind the macro to a controller nobody chose.
         s.macros[0].cc = 0, s.macros[1].cc = 128, s.macros[2].cc = 255, s.macros[3].cc = 127;
         s.macro_zero_cc = 0, s.macro_snap_cc[2] = 200;
       },
       [](const Sound& s) {
         EXPECT_FALSE(s.macros[0].cc);
         EXPECT_FALSE(s.macros[1].cc);
         EXPECT_FALSE(s.macros[2].cc);
         EXPECT_EQ(s.macros[3].cc, 127);
         EXPECT_FALSE(s.macro_zero_cc);
         EXPECT_FALSE(s.macro_snap_cc[2]);
       }},
      {"slot cc 200 becomes 127", [](Sound& s) { s.mods[4].cc = 200; },
       [](const Sound& s) { EXPECT_EQ(s.mods[4].cc, 127); }},
      {"slot amount and wire",
       [](Sound& s) { s.mods[1].amount = -200, s.mods[1].wire = 40, s.mods[2].amount = 128; },
       [](const Sound& s) {
         // The amount is limited to -127 to 127 and the wire to at most 32.
         EXPECT_EQ(s.mods[1].amount, -127);
         EXPECT_EQ(s.mods[1].wire, 32);
         EXPECT_EQ(s.mods[2].amount, 127);
       }},
      {"slot 5 targeting its own amount is turned off",
       [](Sound& s) { s.mods[5].dest = ModDest::of(K::ModAmount, 5), s.mods[5].amount = 90; },
       [](const Sound& s) {
         // Both the destination and the amount are reset, so the 90 is lost as well.
         EXPECT_EQ(s.mods[5].dest, ModDest{});
         EXPECT_EQ(s.mods[5].amount, 0);
       }},
      {"slot 5 targeting slot 6 stays",
       [](Sound& s) { s.mods[5].dest = ModDest::of(K::ModAmount, 6), s.mods[5].amount = 90; },
       [](const Sound& s) {
         // Only a slot's own index is refused; modulating another slot's amount is allowed.
         EXPECT_EQ(s.mods[5].dest, ModDest::of(K::ModAmount, 6));
         EXPECT_EQ(s.mods[5].amount, 90);
       }},
      {"FM source index 4 becomes Off, 3 stays",
       [](Sound& s) {
         s.fm[0].slots[0].source = FmSource::osc(4, FmLaw::Exp);
         s.fm[0].slots[1].source = FmSource::osc(3, FmLaw::Exp);
         s.fm[0].slots[2].amount = 300;
       },
       [](const Sound& s) {
         // Oscillators are numbered 0 to 3. Pulling 4 down to 3 would connect a different
         // oscillator, so the source is switched off.
         EXPECT_EQ(s.fm[0].slots[0].source, FmSource::off());
         EXPECT_EQ(s.fm[0].slots[1].source, FmSource::osc(3, FmLaw::Exp));
         EXPECT_EQ(s.fm[0].slots[2].amount, 127);
       }},
      {"filter chain 4 becomes none, 3 stays",
       [](Sound& s) { s.filters[0].chain = 4, s.filters[1].chain = 3; },
       [](const Sound& s) {
         // As with the FM source, an index past the last filter breaks the link instead of
         // choosing another filter.
         EXPECT_FALSE(s.filters[0].chain);
         EXPECT_EQ(s.filters[1].chain, 3);
       }},
      {"cutoff range and NaN",
       [nan](Sound& s) {
         s.filters[0].freq_hz = 10.0f, s.filters[1].freq_hz = 30000.0f;
         s.filters[2].freq_hz = nan, s.filters[3].freq_hz = -INFINITY;
       },
       [](const Sound& s) {
         EXPECT_EQ(s.filters[0].freq_hz, 20.0f);
         EXPECT_EQ(s.filters[1].freq_hz, 20000.0f);
         // NaN is neither below nor above a limit, so it needs a value of its own, 18400; minus
         // infinity compares normally and lands on the lower limit.
         EXPECT_EQ(s.filters[2].freq_hz, 18400.0f);
         EXPECT_EQ(s.filters[3].freq_hz, 20.0f);
       }},
      {"mixer strip",
       [](Sound& s) { s.mix[2].send[3] = 128, s.mix[2].dry = -1, s.mix[2].pan = 99; },
       [](const Sound& s) {
         EXPECT_EQ(s.mix[2].send[3], 127);
         EXPECT_EQ(s.mix[2].dry, 0);
         EXPECT_EQ(s.mix[2].pan, 63);
       }},
      {"envelopes, LFOs, snapshots",
       [](Sound& s) {
         s.amp.release = 300, s.env[1].sustain = -3, s.lfo[2].rate = 128, s.lfo[2].humanise = -1;
         // Each of the eight stored values is limited by itself: -1 becomes 0, 128 becomes 127,
         // and those in range stay.
         s.macro_snaps[1] = std::array<int32_t, 8>{-1, 0, 127, 128, 5, 5, 5, 5};
       },
       [](const Sound& s) {
         EXPECT_EQ(s.amp.release, 127);
         EXPECT_EQ(s.env[1].sustain, 0);
         EXPECT_EQ(s.lfo[2].rate, 127);
         EXPECT_EQ(s.lfo[2].humanise, 0);
         EXPECT_EQ(s.macro_snaps[1], (std::array<int32_t, 8>{0, 0, 127, 127, 5, 5, 5, 5}));
       }},
      {"legacy pressure flag with mpe keeps mpe",
       [](Sound& s) { s.poly_aftertouch = true, s.pressure = PressureSource::mpe; },
       [](const Sound& s) {
         // The old flag is cleared in both cases, but it turns only `chan` into `poly`; a sound
         // already set to `mpe` keeps that.
         EXPECT_EQ(s.pressure, PressureSource::mpe);
         EXPECT_FALSE(s.poly_aftertouch);
       }},
      {"legacy pressure flag with chan becomes poly",
       [](Sound& s) { s.poly_aftertouch = true, s.pressure = PressureSource::chan; },
       [](const Sound& s) {
         EXPECT_EQ(s.pressure, PressureSource::poly);
         EXPECT_FALSE(s.poly_aftertouch);
       }},
      {"macro name over ten characters is cut; spaces-only name is not filled",
       [](Sound& s) {
         // The cap of 32 lets all twelve characters in, so the cut to ten is clamp's work.
         s.macros[0].name = Name::capped("Twelve chars", 32);
         s.macros[1].name = Name::capped("   ", 10);
         s.macros[2].value = 200;
       },
       [](const Sound& s) {
         EXPECT_EQ(s.macros[0].name.as_str(), "Twelve cha");
         EXPECT_EQ(s.macros[1].name.as_str(), "   ");
         EXPECT_EQ(s.macros[2].value, 127);
       }},
      {"sound name is never shortened",
       [](Sound& s) { s.name = Name::capped("A long legacy name", 32); },
       [](const Sound& s) { EXPECT_EQ(s.name.as_str(), "A long legacy name"); }},
  };
  for (const SoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new blank sound for each case keeps one case's damage out of the next.
    Sound s = Sound::blank(1);
    c.mutate(s);
    s.clamp();
    c.check(s);
  }
}

TEST(Clamp, KitFields) {
  Patch kit;
  // A name of only spaces and tabs counts as blank here. Sound 3 gives the letter D and macro 6
  // the number 7, hence "Macro D7".
  kit.sounds[3].macros[6].name = Name::capped(" \t ", 10);
  kit.sounds[4].macros[0].name = Name{};
  // The one-digit form of a default name is rewritten with two digits, "Macro G01".
  kit.macros[0].name = Name::capped("Macro G1", 10);
  kit.macros[1].name = Name{};
  kit.macros[2].name = Name::capped("macro g3", 10);
  // Two spaces and eight letters fill the cap of ten; the leading spaces don't stop it from being
  // recognised as the old default name.
  kit.macros[3].name = Name::capped("  Macro G4 ", 10);
  // Already two digits, so it must come through unchanged.
  kit.macros[9].name = Name::capped("Macro G10", 10);
  kit.macros[11].name = Name::capped("Filter", 10);
  kit.macros[12].value = -4;
  kit.macro_snaps[0] = std::array<int32_t, 16>{};
  kit.macro_snaps[0]->at(15) = 999;
  kit.macro_snap_cc[3] = 0;
  kit.macro_zero_cc = 128;
  kit.mixer.master = 128;
  kit.clock_bpm = 301;
  kit.midi_channel = 200;  // never clamped
  kit.version = 9;         // never clamped

  kit.clamp();

  EXPECT_EQ(kit.sounds[3].macros[6].name.as_str(), "Macro D7");
  EXPECT_EQ(kit.sounds[4].macros[0].name.as_str(), "Macro E1");
  EXPECT_EQ(kit.macros[0].name.as_str(), "Macro G01");
  EXPECT_EQ(kit.macros[1].name.as_str(), "Macro G02");
  EXPECT_EQ(kit.macros[2].name.as_str(), "macro g3");  // case-sensitive
  EXPECT_EQ(kit.macros[3].name.as_str(), "Macro G04");
  EXPECT_EQ(kit.macros[9].name.as_str(), "Macro G10");
  EXPECT_EQ(kit.macros[11].name.as_str(), "Filter");
  EXPECT_EQ(kit.macros[12].value, 0);
  EXPECT_EQ(kit.macro_snaps[0]->at(15), 127);
  EXPECT_FALSE(kit.macro_snap_cc[3]);
  EXPECT_FALSE(kit.macro_zero_cc);
  EXPECT_EQ(kit.mixer.master, 127);
  EXPECT_EQ(kit.clock_bpm, 300);
  EXPECT_EQ(kit.midi_channel, 200);
  EXPECT_EQ(kit.version, 9u);

  // The lower tempo limit needs a second clamp, as the field held 301 for the upper one.
  kit.clock_bpm = 19;
  kit.clamp();
  EXPECT_EQ(kit.clock_bpm, 20);
}

TEST(Clamp, KeepGlobalRoutes) {
  Sound old_sound = Sound::blank(0);
  // The only slot here with a Global source, and so the only one that should carry over.
  old_sound.mods[3] = {ModSource::of(ModSourceKind::Global, 7), 9,
                       ModDest::of(ModDestKind::FilterFreq, 2), -40, 5};
  // An LFO route in the old sound, which must not reach the new one.
  old_sound.mods[4] = {ModSource::of(ModSourceKind::Lfo, 1), 1, ModDest::of(ModDestKind::AmpPan),
                       20, 0};
  Sound fresh = Sound::blank(0);
  // Sits in the same slot as the old global route and must give way to it whole.
  fresh.mods[3] = {ModSource::of(ModSourceKind::Velocity), 1, ModDest::of(ModDestKind::AmpLevel),
                   60, 2};
  // Has no global route against it in the old sound, so it stays.
  fresh.mods[10] = {ModSource::of(ModSourceKind::Note), 1, ModDest::of(ModDestKind::OscPitch, 0),
                    12, 0};
  Sound expected = fresh;
  expected.mods[3] = old_sound.mods[3];

  fresh.keep_global_routes(old_sound);
  EXPECT_EQ(fresh, expected);
}

// Sets one random field of the kit to a random, often out-of-range, value.
void mutate(Patch& kit, std::mt19937& rng) {
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  // From -500 to 499, well past the limits on both sides.
  auto any_i32 = [&] { return int32_t(pick(1000)) - 500; };
  auto any_u8 = [&] { return uint8_t(rng()); };
  Sound& s = kit.sounds[std::size_t(pick(kSounds))];
  const float floats[] = {
      std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, 5.0f, 440.0f, 1e9f};
  const char* names[] = {"", "   ", "Macro G3", "Macro G03", "\xFF\xFE", "Eleven char", "x"};
  // A legacy byte-array name: invalid bytes, and bytes behind the length that are not zero.
  auto raw_name = [&] {
    Name n;
    // Every byte is filled before the length is chosen, so the bytes behind a short name are
    // usually not zero.
    for (auto& b : n.bytes) b = any_u8();
    // 0 to 32, so empty names occur too.
    n.length = uint8_t(pick(33));
    return n;
  };
  switch (pick(18)) {
    case 0:
      s.voices = any_u8();
      break;
    case 1:
      s.note = any_u8();
      break;
    case 2:
      s.level = any_i32(), s.pan = any_i32();
      break;
    case 3:
      s.osc[std::size_t(pick(4))].semitones = any_i32();
      break;
    case 4:
      // The oscillator index can be anything from 0 to 255, though only 0 to 3 are valid.
      s.fm[std::size_t(pick(4))].slots[0] = {FmSource::osc(any_u8(), FmLaw::Exp), any_i32()};
      break;
    case 5:
      s.filters[std::size_t(pick(4))].freq_hz = floats[pick(6)];
      break;
    case 6:
      s.filters[std::size_t(pick(4))].chain = any_u8();
      break;
    case 7: {
      int j = pick(kModSlots);
      // The target index is drawn independently of `j`, so now and then a slot aims at its own
      // amount.
      s.mods[std::size_t(j)] = {ModSource::of(ModSourceKind(pick(16)), any_u8()), any_u8(),
                                ModDest::of(ModDestKind::ModAmount, uint8_t(pick(33))), any_i32(),
                                any_u8()};
      break;
    }
    case 8:
      s.macros[std::size_t(pick(8))].cc = any_u8();
      break;
    case 9:
      s.macros[std::size_t(pick(8))].name = Name::capped(names[pick(7)], 32);
      break;
    case 10:
      kit.macros[std::size_t(pick(16))].name = Name::capped(names[pick(7)], 32);
      break;
    case 11:
      kit.macros[std::size_t(pick(16))].value = any_i32();
      break;
    case 12:
      // Two random values followed by fourteen zeros, as the rest of the array is
      // zero-initialised.
      kit.macro_snaps[std::size_t(pick(4))] = std::array<int32_t, 16>{any_i32(), any_i32()};
      break;
    case 13:
      kit.macro_zero_cc = any_u8(), kit.macro_snap_cc[1] = any_u8();
      break;
    case 14:
      kit.clock_bpm = any_i32(), kit.mixer.master = any_i32();
      break;
    case 15:
      s.poly_aftertouch = true, s.pressure = PressureSource(pick(3));
      break;
    case 16:
      s.macros[std::size_t(pick(8))].name = raw_name();
      break;
    case 17:
      kit.macros[std::size_t(pick(16))].name = raw_name();
      break;
  }
}

TEST(Clamp, Idempotent) {
  // The seed is fixed and the standard defines this generator's output, so a failing round can be
  // repeated.
  std::mt19937 rng(20261213);
  Patch kit;
  for (int i = 0; i < kSounds; ++i) kit.sounds[std::size_t(i)] = Sound::blank(i);
  for (int round = 0; round < 1000; ++round) {
    Patch mutated = kit;
    // Several changes at once, so that combinations of fields are tried too.
    for (int n = 0; n < 8; ++n) mutate(mutated, rng);
    mutated.clamp();
    // The first result is copied before the second clamp, so any further change shows up as a
    // difference.
    Patch twice = mutated;
    twice.clamp();
    ASSERT_EQ(twice, mutated) << "round " << round;
    for (const Sound& s : mutated.sounds) {
      for (const Filter& f : s.filters) ASSERT_FALSE(std::isnan(f.freq_hz)) << "round " << round;
    }
    // The next round starts from this clamped kit, so changes pile up over the thousand rounds.
    kit = mutated;
  }
}

TEST(Clamp, AllocatesNothing) {
  Patch kit;
  // The four names give clamp all its name work: one to renumber, two to fill in and one to
  // shorten.
  kit.macros[0].name = Name::capped("Macro G1", 10);
  kit.macros[1].name = Name{};
  kit.sounds[2].macros[3].name = Name{};
  kit.sounds[2].macros[4].name = Name::capped("A name too long", 32);
  Sound sound = kit.sounds[2];
  // Counting starts only after the kit and the copied sound are built, so that their own
  // allocations stay out.
  testing::AllocCounter allocations;
  sound.clamp();
  kit.clamp();
  EXPECT_EQ(allocations.count(), 0u);
  // Shows that the renaming really ran, so the count of zero is not that of a clamp with nothing
  // to do.
  EXPECT_EQ(kit.macros[0].name.as_str(), "Macro G01");
}

}  // namespace
}  // namespace dobrix
