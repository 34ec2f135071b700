/*
 * Checks the factory's "1 simple" sounds and the built-in kit made from them. Each sound's text
 * must be in canonical form, parse, and be able to sound without a sample; the kit must then equal
 * those sounds with the name, colour and note of their pads. A last test pins the kit's whole JSON
 * text to a stored file.
 */
#include <gtest/gtest.h>

#include <string>

#include "assets/factory_sounds.h"
#include "instrument/core/patch.h"
#include "instrument/core/tests/record_json_test_util.h"

namespace dobrix {
namespace {

using testing::test_data_file;

// The order matters: the index is also the pad whose blank sound supplies name, colour and note.
constexpr std::array<std::string_view, kSounds> kCategories = {"kick", "snare", "perc",
                                                               "tom",  "hat",   "ride"};

// Whether some oscillator other than a sample player reaches the output: straight through dry,
// or through a send into a sounding filter whose chain ends at a filter that is not chained.
bool audible_route(const Sound& s) {
  auto filter_sounds = [&](int f) {
    // A chain without a loop visits each filter at most once, so kFilters hops are enough to find
    // its end.
    for (int hops = 0; hops < kFilters; ++hops) {
      const Filter& filter = s.filters[std::size_t(f)];
      // A silent filter anywhere along the chain cuts the route, not just one at its end.
      if (filter.gain <= 0) return false;
      if (!filter.chain) return true;
      f = *filter.chain;
    }
    return false;  // a chain that loops never reaches the output
  };
  for (int o = 0; o < kOscs; ++o) {
    const Osc& osc = s.osc[std::size_t(o)];
    if (osc.wave == Wave::Wav) continue;
    const OscMix& m = s.mix[std::size_t(o)];
    bool routed = m.dry > 0;
    for (int f = 0; f < kFilters; ++f) {
      if (m.send[std::size_t(f)] > 0 && filter_sounds(f)) routed = true;
    }
    if (routed) return true;
  }
  return false;
}

TEST(FactorySounds, SimpleSoundsOfEachCategory) {
  for (int i = 0; i < kSounds; ++i) {
    const std::string_view category = kCategories[std::size_t(i)];
    SCOPED_TRACE(std::string(category));
    const presets::FactorySound* entry = presets::find_factory_sound(category, "1 simple");
    ASSERT_TRUE(entry);
    const std::string text(entry->text);
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(text.rfind(R"({"version":2,"sound":{)", 0), 0u);
    EXPECT_NE(text.back(), '\n');
    std::optional<Sound> sound = Sound::from_json(text);
    ASSERT_TRUE(sound);
    std::string canonical = Sound::to_json(*sound);
    // The first 13 characters are the version field with its one-digit number and comma; swapping
    // them lets the rest be compared byte for byte.
    canonical.replace(0, 13, R"({"version":2,)");
    EXPECT_EQ(canonical, text);

    EXPECT_EQ(sound->name.as_str(), category);
    const Sound blank = Sound::blank(i);
    EXPECT_NE(sound->color, blank.color);
    // Notes 48 to 53 are refused; 48 is the first pad's own note in the kit below.
    EXPECT_TRUE(sound->note < 48 || sound->note > 53);
    for (const Macro& m : sound->macros) EXPECT_EQ(m.name.as_str(), "");
    for (const ModSlot& slot : sound->mods) EXPECT_NE(slot.source.kind, ModSourceKind::Global);
    for (const Osc& osc : sound->osc) {
      EXPECT_FALSE(osc.sample);
      EXPECT_NE(osc.wave, Wave::Wav);
    }
    // How loud it plays is measured by the factory report's rules, not read off its level.
    EXPECT_TRUE(audible_route(*sound));
  }
}

TEST(BuiltinKit, PadsKeepTheirOwnNameColourAndNote) {
  const Patch kit = Patch::initial();
  EXPECT_EQ(kit, Patch::initial());
  // Clamping must change nothing, so the kit starts out within all the limits clamp applies.
  Patch clamped = kit;
  clamped.clamp();
  EXPECT_EQ(clamped, kit);

  EXPECT_EQ(kit.version, 3u);
  EXPECT_EQ(kit.mixer, Mixer{});
  EXPECT_EQ(kit.mixer.master, 100);
  EXPECT_EQ(kit.clock_bpm, 120);
  EXPECT_EQ(kit.macros, default_global_macros());
  for (int i = 0; i < kSounds; ++i) {
    const Sound blank = Sound::blank(i);
    Sound expected = *Sound::from_json(
        presets::find_factory_sound(kCategories[std::size_t(i)], "1 simple")->text);
    expected.name = blank.name;
    expected.color = blank.color;
    expected.note = blank.note;
    // The factory sounds leave their macro names empty; the kit's are filled in by pad position.
    expected.fill_macro_names(i);
    EXPECT_EQ(kit.sounds[std::size_t(i)], expected) << i;
  }
  EXPECT_EQ(kit.sounds[0].name.as_str(), "Sound 1");
  EXPECT_EQ(kit.sounds[0].color, (Rgb{246, 221, 54}));
  EXPECT_EQ(kit.sounds[0].note, 48);
  EXPECT_EQ(kit.sounds[0].voices, Sound::from_json(presets::FACTORY_SOUNDS[0].text)->voices);
}

TEST(BuiltinKit, MatchesItsGoldenText) {
  EXPECT_EQ(Patch::to_json(Patch::initial()), test_data_file("builtin_kit.json"));
}

}  // namespace
}  // namespace dobrix
