/*
 * Pins everything a host or a saved project can see of a ParamKey: its packed raw word, its place
 * in the host order, its id, names, range and flags. Most tests compare tables of literal values
 * with what the key reports, and the others walk ParamKey::all(), whose 1042 entries are six
 * blocks of 171 sound parameters followed by 16 kit macros. The literals are the contract, so a
 * failure here means that stored projects or automation could stop matching. The tests share no
 * state and can run in any order.
 */
#include "instrument/ui/param/param_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dobrix {
namespace {

// The raw word holds one byte per field: kind in bits 0 to 7, sound in 8 to 15, part in 16 to 23
// and sub in 24 to 31. So fm_amount(2, 1, 2), with kind 7, packs to 0x02010207.
TEST(ParamKey, PacksKindLowestThenSoundPartAndSub) {
  struct Case {
    ParamKey key;
    uint32_t raw;
  };
  // A kit macro has no sound, so its index takes the sound byte: global_macro(15) is 32 | 15 << 8
  // = 0xF20. A sound macro keeps its sound there and puts its index in the part byte.
  const std::vector<Case> cases = {
      {ParamKey::level(0), 0x0},
      {ParamKey::level(3), 3u << 8},
      {ParamKey::pan(2), 2u << 8 | 1},
      {ParamKey::fm_amount(2, 1, 2), 7u | 2u << 8 | 1u << 16 | 2u << 24},
      {ParamKey::mix_send(5, 3, 1), 9u | 5u << 8 | 3u << 16 | 1u << 24},
      {ParamKey::global_macro(15), 32u | 15u << 8},
      {ParamKey::sound_macro(4, 6), 33u | 4u << 8 | 6u << 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.key.raw(), c.raw) << c.key.debug_text();
    EXPECT_EQ(ParamKey::from_raw(c.raw), c.key) << c.key.debug_text();
  }
  // Four different field values, so an accessor that reads the wrong byte cannot pass by luck.
  ParamKey k = ParamKey::fm_source(4, 3, 2);
  EXPECT_EQ(k.kind(), ParamKind::FmSource);
  EXPECT_EQ(k.sound(), 4);
  EXPECT_EQ(k.part(), 3);
  EXPECT_EQ(k.sub(), 2);
  // These two keys differ in the top byte only, so equality has to take in the whole word.
  EXPECT_NE(ParamKey::fm_source(4, 3, 2), ParamKey::fm_source(4, 3, 1));
}

// Telling positions of the host order, one or more per kind, with everything a host sees.
TEST(ParamKey, HostOrderRowsCarryIdNameGroupAndRange) {
  // One line of the table: the index in ParamKey::all(), the key expected there, and what it must
  // report to a host.
  struct Row {
    std::size_t position;
    ParamKey key;
    uint32_t id;
    std::string name;
    std::string group;
    double min, max;
  };
  using K = ParamKey;
  // Positions repeat every 171: filter_freq(0, 2) is at 90, so filter_freq(3, 2) is at 3 * 171 +
  // 90 = 603. Keys count from zero but names count from one, and a sound macro's name turns its
  // sound into a letter, so sound_macro(5, 7) is "Macro F8". Apart from Level, Pan and FilterFreq,
  // the ids here are a base for the kind plus sound << 10, part << 5 and sub: osc_wave(2, 1) is
  // 0x1c000 + 0x800 + 0x20 = 0x1c820.
  const std::vector<Row> rows = {
      {0, K::level(0), 0x66e5ab, "Sound 1 Level", "Sound 1", 0, 127},
      {1, K::vel_level(0), 0x90000, "Sound 1 Vel>Lvl", "Sound 1", 0, 127},
      {2, K::pan(0), 0x411baa, "Sound 1 Pan", "Sound 1", -63, 63},
      {6, K::amp_release(0), 0x8c000, "Sound 1 Amp Release", "Sound 1", 0, 127},
      {7, K::osc_wave(0, 0), 0x1c000, "Sound 1 Osc 1 Wave", "Sound 1", 0, 8},
      {74, K::mix_send(0, 3, 3), 0x38063, "Sound 1 Osc 4 Send F4", "Sound 1", 0, 127},
      {75, K::filter_kind(0, 0), 0x44000, "Sound 1 Filter 1 Kind", "Sound 1", 0, 11},
      {90, K::filter_freq(0, 2), 0x3ae47f, "Sound 1 Filter 3", "Sound 1", 20, 20000},
      {163, K::sound_macro(0, 0), 0x98000, "Sound 1 Macro A1", "Sound 1", 0, 127},
      {171, K::level(1), 0x74f810, "Sound 2 Level", "Sound 2", 0, 127},
      {174, K::amp_attack(1), 0x80400, "Sound 2 Amp Attack", "Sound 2", 0, 127},
      {319, K::mod_amount(1, 17), 0x7c620, "Sound 2 Mod 18 Amount", "Sound 2", -127, 127},
      {343, K::vel_level(2), 0x90800, "Sound 3 Vel>Lvl", "Sound 3", 0, 127},
      {366, K::osc_wave(2, 1), 0x1c820, "Sound 3 Osc 2 Wave", "Sound 3", 0, 8},
      {367, K::osc_semi(2, 1), 0x20820, "Sound 3 Osc 2 Pitch", "Sound 3", -60, 60},
      {368, K::osc_cents(2, 1), 0x24820, "Sound 3 Osc 2 Cents", "Sound 3", -100, 100},
      {369, K::osc_shape(2, 1), 0x28820, "Sound 3 Osc 2 Shape", "Sound 3", 0, 127},
      {370, K::fm_tz(2, 1), 0x34820, "Sound 3 Osc 2 TZ", "Sound 3", 0, 1},
      {371, K::mix_dry(2, 1), 0x3c820, "Sound 3 Osc 2 Dry", "Sound 3", 0, 127},
      {372, K::mix_pan(2, 1), 0x40820, "Sound 3 Osc 2 Pan", "Sound 3", -63, 63},
      {373, K::fm_source(2, 1, 0), 0x2c820, "Sound 3 Osc 2 Mod 1", "Sound 3", 0, 8},
      {375, K::fm_source(2, 1, 1), 0x2c821, "Sound 3 Osc 2 Mod 2", "Sound 3", 0, 8},
      {378, K::fm_amount(2, 1, 2), 0x30822, "Sound 3 Osc 2 Amp 3", "Sound 3", 0, 127},
      {381, K::mix_send(2, 1, 2), 0x38822, "Sound 3 Osc 2 Send F3", "Sound 3", 0, 127},
      {517, K::amp_decay(3), 0x84c00, "Sound 4 Amp Decay", "Sound 4", 0, 127},
      {602, K::filter_kind(3, 2), 0x44c40, "Sound 4 Filter 3 Kind", "Sound 4", 0, 11},
      {603, K::filter_freq(3, 2), 0xe1f32c, "Sound 4 Filter 3", "Sound 4", 20, 20000},
      {604, K::filter_res(3, 2), 0x4cc40, "Sound 4 Filter 3 Res", "Sound 4", 0, 127},
      {605, K::filter_drive(3, 2), 0x50c40, "Sound 4 Filter 3 Drive", "Sound 4", 0, 127},
      {606, K::filter_chain(3, 2), 0x54c40, "Sound 4 Filter 3 Chain", "Sound 4", 0, 4},
      {607, K::filter_gain(3, 2), 0x58c40, "Sound 4 Filter 3 Gain", "Sound 4", 0, 127},
      {608, K::filter_pan(3, 2), 0x5cc40, "Sound 4 Filter 3 Pan", "Sound 4", -63, 63},
      {689, K::amp_sustain(4), 0x89000, "Sound 5 Amp Sustain", "Sound 5", 0, 127},
      {796, K::lfo_shape(4, 3), 0x61060, "Sound 5 LFO 4 Shape", "Sound 5", 0, 6},
      {797, K::lfo_rate(4, 3), 0x65060, "Sound 5 LFO 4 Rate", "Sound 5", 0, 127},
      {798, K::lfo_humanise(4, 3), 0x69060, "Sound 5 LFO 4 Humanise", "Sound 5", 0, 127},
      {857, K::pan(5), 0x3a59cd, "Sound 6 Pan", "Sound 6", -63, 63},
      {978, K::env_attack(5, 2), 0x6d440, "Sound 6 Env 3 Attack", "Sound 6", 0, 127},
      {979, K::env_decay(5, 2), 0x71440, "Sound 6 Env 3 Decay", "Sound 6", 0, 127},
      {980, K::env_sustain(5, 2), 0x75440, "Sound 6 Env 3 Sustain", "Sound 6", 0, 127},
      {981, K::env_release(5, 2), 0x79440, "Sound 6 Env 3 Release", "Sound 6", 0, 127},
      {1025, K::sound_macro(5, 7), 0x994e0, "Sound 6 Macro F8", "Sound 6", 0, 127},
      {1026, K::global_macro(0), 0x94000, "Macro G01", "Macros", 0, 127},
      {1029, K::global_macro(3), 0x94c00, "Macro G04", "Macros", 0, 127},
      {1041, K::global_macro(15), 0x97c00, "Macro G16", "Macros", 0, 127},
  };
  auto all = ParamKey::all();
  // 6 * 171 + 16 = 1042. A wrong size stops the test here, before the rows index as far as
  // position 1041.
  ASSERT_EQ(all.size(), 1042u);
  for (const Row& r : rows) {
    SCOPED_TRACE("position " + std::to_string(r.position) + ", " + r.key.debug_text());
    EXPECT_EQ(all[r.position], r.key) << all[r.position].debug_text();
    EXPECT_EQ(r.key.id(), r.id);
    EXPECT_EQ(r.key.display_name(), r.name);
    EXPECT_EQ(r.key.group_name(), r.group);
    ParamSpec spec = r.key.spec();
    EXPECT_EQ(spec.min, r.min);
    EXPECT_EQ(spec.max, r.max);
  }
}

// Takes sound 0's block as the pattern and expects each of the six blocks to repeat it with only
// the sound byte changed. Together with the rows above, this fixes the whole order without listing
// all of it.
TEST(ParamKey, HostOrderRepeatsOneBlockPerSoundThenKitMacros) {
  auto all = ParamKey::all();
  for (std::size_t s = 0; s < 6; ++s) {
    for (std::size_t p = 0; p < 171; ++p) {
      ParamKey key = all[171 * s + p];
      ParamKey first = all[p];
      EXPECT_EQ(key, ParamKey::make(first.kind(), uint8_t(s), first.part(), first.sub()))
          << "position " << 171 * s + p;
    }
  }
  // The macros start right after the last sound block, at 6 * 171 = 1026.
  for (std::size_t m = 0; m < 16; ++m) EXPECT_EQ(all[1026 + m], ParamKey::global_macro(uint8_t(m)));
}

// Hosts keep ids in their projects; these sums pin every id at its position.
TEST(ParamKey, IdsAreDistinctInTheirRangesAndPinned) {
  // The set finds repeated ids. The plain sum notices a changed id, but it stays the same when two
  // ids trade places; the sum weighted by position notices that too.
  std::set<uint32_t> seen;
  // The sums need 64 bits: the expected weighted one is far above the 32-bit maximum.
  uint64_t sum = 0, weighted = 0;
  uint32_t formula_min = UINT32_MAX, formula_max = 0, hashed_min = UINT32_MAX, hashed_max = 0;
  auto all = ParamKey::all();
  for (std::size_t i = 0; i < all.size(); ++i) {
    ParamKey key = all[i];
    uint32_t id = key.id();
    // insert reports false in second when the id is already there. The loop carries on, so one run
    // lists every repeat.
    EXPECT_TRUE(seen.insert(id).second) << "repeated id " << id << " at " << key.debug_text();
    sum += id;
    weighted += uint64_t(i) * id;
    // These three kinds have ids that do not follow the shifted pattern of the others, so their
    // smallest and largest values are tracked apart.
    bool hashed = key.kind() == ParamKind::Level || key.kind() == ParamKind::Pan ||
                  key.kind() == ParamKind::FilterFreq;
    // The references pick which pair of limits this id updates.
    uint32_t& lo = hashed ? hashed_min : formula_min;
    uint32_t& hi = hashed ? hashed_max : formula_max;
    lo = std::min(lo, id);
    hi = std::max(hi, id);
  }
  EXPECT_EQ(seen.size(), 1042u);
  // The lowest patterned id is osc_wave(0, 0) and the highest is sound_macro(5, 7). The other
  // group starts at 0x16be65, above that, so the two ranges cannot collide.
  EXPECT_EQ(formula_min, 0x1c000u);
  EXPECT_EQ(formula_max, 0x994e0u);
  EXPECT_EQ(hashed_min, 0x16be65u);
  EXPECT_EQ(hashed_max, 0xe24a7bu);
  EXPECT_EQ(sum, 618408582u);
  EXPECT_EQ(weighted, 322976024643u);
}

// ParamKey::make accepts bytes that mean nothing for the kind, and such keys must still give the
// id of the plain key.
TEST(ParamKey, IdIgnoresBytesItsKindDoesNotCount) {
  // Level, Pan, the amp stages, VelLevel and GlobalMacro never count byte 2; only FmSource,
  // FmAmount and MixSend count byte 3.
  EXPECT_EQ(ParamKey::make(ParamKind::VelLevel, 1, 9, 9).id(), ParamKey::vel_level(1).id());
  // The 5 in the part byte is dropped, which leaves the id of global_macro(3).
  EXPECT_EQ(ParamKey::make(ParamKind::GlobalMacro, 3, 5).id(), 0x94c00u);
  EXPECT_EQ(ParamKey::make(ParamKind::OscShape, 0, 1, 2).id(), ParamKey::osc_shape(0, 1).id());
  // FmSource counts both bytes: 0x2c000 + (1 << 5) + 2 = 0x2c022.
  EXPECT_EQ(ParamKey::make(ParamKind::FmSource, 0, 1, 2).id(), 0x2c022u);
}

// Checks the flags of every key against its kind. The six kinds in the set choose from a list or
// switch on and off, so they are stepped and carry no smoothing time; the others get 12 ms. Only
// the filter frequency is logarithmic. A new stepped kind has to be added to the set.
TEST(ParamKey, SpecFlagsFollowTheKind) {
  const std::set<ParamKind> stepped = {ParamKind::OscWave,     ParamKind::FmSource,
                                       ParamKind::FmTz,        ParamKind::FilterKind,
                                       ParamKind::FilterChain, ParamKind::LfoShape};
  for (ParamKey key : ParamKey::all()) {
    SCOPED_TRACE(key.debug_text());
    ParamSpec spec = key.spec();
    bool is_stepped = stepped.count(key.kind()) > 0;
    EXPECT_EQ(spec.stepped, is_stepped);
    EXPECT_EQ(spec.smoothing_ms, is_stepped ? std::nullopt : std::optional<double>(12.0));
    EXPECT_EQ(spec.logarithmic, key.kind() == ParamKind::FilterFreq);
    EXPECT_EQ(spec.key, key);
    EXPECT_EQ(spec.id, key.id());
  }
}

// The debug text names each field as its kind uses it and keeps the zero-based numbers, unlike the
// display name: sound_macro(5, 7) prints sound 5 and index 7 where a host reads "Sound 6 Macro
// F8".
TEST(ParamKey, DebugTextNamesTheKindsFields) {
  struct Case {
    ParamKey key;
    std::string text;
  };
  const std::vector<Case> cases = {
      {ParamKey::fm_amount(2, 1, 2), "FmAmount { sound: 2, osc: 1, slot: 2 }"},
      {ParamKey::level(0), "Level { sound: 0 }"},
      {ParamKey::mix_send(0, 3, 3), "MixSend { sound: 0, osc: 3, filter: 3 }"},
      {ParamKey::filter_chain(4, 1), "FilterChain { sound: 4, filter: 1 }"},
      {ParamKey::lfo_rate(1, 2), "LfoRate { sound: 1, lfo: 2 }"},
      {ParamKey::env_sustain(3, 0), "EnvSustain { sound: 3, env: 0 }"},
      {ParamKey::mod_amount(5, 31), "ModAmount { sound: 5, slot: 31 }"},
      {ParamKey::global_macro(3), "GlobalMacro { index: 3 }"},
      {ParamKey::sound_macro(5, 7), "SoundMacro { sound: 5, index: 7 }"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.key.debug_text(), c.text);
}

}  // namespace
}  // namespace dobrix
