/*
 * Checks how the built-in kits are put together from sounds and samples. Basics kits take one
 * sound from each of six categories, and demo kits arrive with their audio decoded. The largest
 * case gives fill_factory_samples kits whose samples have a path but no frames, and checks which
 * paths it recognizes and what it leaves untouched.
 */
#include "instrument/ui/library/factory_kits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dobrix {
namespace {

std::shared_ptr<const Sample> unloaded(std::string path) {
  // No frames and a rate of 0: a sample known only by its path, whose audio is still to be filled
  // in.
  return std::make_shared<const Sample>("old", std::move(path), 0.0f, std::vector<float>{});
}

TEST(FactoryKits, BasicsKitSixTakesTheSixthSoundOfEachCategory) {
  // Kits count from 0 and labels from 1, so index 5 gives the sounds labelled 6.
  const Patch kit = kits::basics_patch(5);
  // One name for each pad, in the order kick, snare, perc, tom, hat, ride.
  const std::vector<std::string_view> names = {"6 sub", "6 tone",   "6 cowbell",
                                               "6 low", "6 closed", "6 bell"};
  const Patch initial = Patch::initial();
  for (int s = 0; s < kSounds; ++s) {
    EXPECT_EQ(kit.sounds[std::size_t(s)].name.as_str(), names[std::size_t(s)]) << s;
    // Notes rise by one from 48, so pad 5 plays 53.
    EXPECT_EQ(kit.sounds[std::size_t(s)].note, 48 + s) << s;
  }
  // Kit-level fields are the built-in kit's.
  EXPECT_EQ(kit.mixer, initial.mixer);
  EXPECT_EQ(kit.macros, initial.macros);
  EXPECT_EQ(kit.clock_bpm, initial.clock_bpm);
}

TEST(FactoryKits, DemoKitThreeHoldsBothSamplesDecoded) {
  const Patch kit = kits::demo_patch(2);
  std::vector<std::string> paths;
  for (const Sound& sound : kit.sounds) {
    for (const Osc& osc : sound.osc) {
      if (!osc.sample) continue;
      paths.push_back(osc.sample->path);
      EXPECT_EQ(osc.sample->rate, 44100.0f) << osc.sample->path;
      EXPECT_FALSE(osc.sample->frames.empty()) << osc.sample->path;
    }
  }
  // Paths are gathered by pad and then by oscillator, so this also fixes where each sample is
  // used: kick 1 comes before kick 2.
  EXPECT_EQ(paths, (std::vector<std::string>{"dbq-demo-1-kit-3-kick-1.wav",
                                             "dbq-demo-1-kit-3-kick-2.wav"}));
  for (int k = 0; k < kits::kDemoKits; ++k) EXPECT_EQ(kits::demo_patch(k).midi_channel, 0);
}

TEST(FactoryKits, FillFactorySamplesMatchesTheNameAfterASeparator) {
  struct Case {
    std::string path;
    bool filled;
  };
  // The whole file name must match, with its case, either alone or after a slash or backslash. A
  // longer name such as "xdbq-..." or an added ".bak" does not count.
  const std::vector<Case> cases = {
      {"dbq-demo-1-kit-3-kick-1.wav", true},      {"dbq-demo-1-kit-3-kick-2.wav", true},
      {"/x/dbq-demo-1-kit-3-kick-1.wav", true},   {"C:\\x\\dbq-demo-1-kit-3-kick-2.wav", true},
      {"xdbq-demo-1-kit-3-kick-1.wav", false},    {"/x/DBQ-demo-1-kit-3-kick-1.wav", false},
      {"dbq-demo-1-kit-3-kick-1.wav.bak", false},
  };
  for (const Case& c : cases) {
    Patch kit = Patch::initial();
    kit.sounds[3].osc[2].sample = unloaded(c.path);
    EXPECT_EQ(kits::fill_factory_samples(kit), c.filled) << c.path;
    // Taken after the call, because filling may put a new sample into the slot. Path and name must
    // survive; only the audio is added.
    const std::shared_ptr<const Sample>& sample = kit.sounds[3].osc[2].sample;
    EXPECT_EQ(sample->path, c.path);
    EXPECT_EQ(sample->name, "old");
    EXPECT_EQ(sample->frames.empty(), !c.filled) << c.path;
  }

  // The frame counts tell the two samples apart.
  Patch both = Patch::initial();
  both.sounds[0].osc[0].sample = unloaded("a/dbq-demo-1-kit-3-kick-1.wav");
  both.sounds[0].osc[1].sample = unloaded("a/dbq-demo-1-kit-3-kick-2.wav");
  EXPECT_TRUE(kits::fill_factory_samples(both));
  EXPECT_EQ(both.sounds[0].osc[0].sample->frames.size(), 31120u);
  EXPECT_EQ(both.sounds[0].osc[1].sample->frames.size(), 23614u);

  // A loaded sample is left alone, and a kit without samples is unchanged.
  Patch loaded = Patch::initial();
  // The path is a factory name, but the sample already has a frame, so its own audio wins and the
  // very same object stays in place.
  auto own = std::make_shared<const Sample>("own", "dbq-demo-1-kit-3-kick-1.wav", 48000.0f,
                                            std::vector<float>{0.5f});
  loaded.sounds[1].osc[0].sample = own;
  EXPECT_FALSE(kits::fill_factory_samples(loaded));
  EXPECT_EQ(loaded.sounds[1].osc[0].sample, own);

  Patch plain = Patch::initial();
  // The result tells whether anything was filled, so a kit without samples gives false.
  EXPECT_FALSE(kits::fill_factory_samples(plain));
  EXPECT_EQ(plain, Patch::initial());
}

}  // namespace
}  // namespace dobrix
