// Forced rebuilds of the kit catalog take up what the last build read: only changed files are
// read again, and the result is the one a build from scratch gives.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "instrument/core/wav.h"
#include "instrument/ui/library/kit_cache.h"
#include "instrument/ui/library/kit_menu.h"
#include "instrument/ui/library/kit_shelf.h"
#include "instrument/ui/library/tests/temp_home.h"

namespace catalog_rebuild_test {
namespace {

namespace fs = std::filesystem;
namespace kits = dobrix::kits;
using dobrix::Catalog;
using dobrix::Patch;
using dobrix::Sample;

class CatalogRebuild : public dobrix::testing::TempHome {
 protected:
  fs::path library() const { return home / "My Kits"; }

  // A kit told apart by its tempo, its first oscillator naming `sample` when one is given.
  void kit(const std::string& file, int bpm, const std::string& sample = {}) {
    Patch kit = Patch::initial();
    kit.clock_bpm = bpm;
    if (!sample.empty()) {
      kit.sounds[0].osc[0].sample =
          std::make_shared<const Sample>(sample, sample, 0.0f, std::vector<float>{});
    }
    write_file(library() / file, Patch::to_json(kit));
  }

  // A WAV of `frames` frames, so that a rewrite of another length always shows in its size.
  void wav(const std::string& file, std::size_t frames) {
    const Sample sample("wave", "", 44100.0f, std::vector<float>(frames, 0.25f));
    const std::vector<uint8_t> bytes = dobrix::encode_wav(sample);
    write_file(library() / file, std::string(bytes.begin(), bytes.end()));
  }

  // Reads of kit files by the forced build `build` makes.
  template <class Build>
  std::size_t reads_of(Build build) {
    const std::size_t before = kits::kit_file_reads();
    build();
    return kits::kit_file_reads() - before;
  }

  static const Sample* first_sample(const dobrix::KitRef& kit) {
    return kit.patch->sounds[0].osc[0].sample.get();
  }

  // The flat list, the banks and the menu tree equal those of a build from scratch.
  static void expect_as_from_scratch(const Catalog& catalog) {
    const kits::Built scratch = kits::build_catalog(kits::load_store());
    auto same = [](const std::vector<dobrix::KitRef>& a, const std::vector<dobrix::KitRef>& b) {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (*a[i].patch != *b[i].patch || a[i].sounds_only != b[i].sounds_only) return false;
      }
      return true;
    };
    EXPECT_TRUE(same(catalog.all, scratch.catalog->all));
    for (int b = 0; b < kits::kBanks; ++b) {
      EXPECT_TRUE(same(catalog.banks[b], scratch.catalog->banks[b])) << "bank " << b;
    }
    EXPECT_EQ(kits::items(false), scratch.items);
  }
};

TEST_F(CatalogRebuild, ReadsOnlyWhatChangedAndEqualsABuildFromScratch) {
  wav("steady.wav", 100);
  wav("replaced.wav", 100);
  wav("removed.wav", 100);
  wav("Drums/steady.wav", 100);
  kit("changed.json", 100);
  kit("removed kit.json", 101);
  kit("steady.json", 102, "steady.wav");
  kit("sample appears.json", 103, "appears.wav");
  kit("sample replaced.json", 104, "replaced.wav");
  kit("sample removed.json", 105, "removed.wav");
  kit("Drums/steady.json", 106, "steady.wav");
  kit("Drums/absent sample.json", 107, "absent.wav");
  write_file(library() / "not a kit.json", "{");
  kits::add(library());
  EXPECT_EQ(reads_of([] { kits::cache(true); }), 0u) << "nothing changed";

  kit("changed.json", 99);
  kit("added.json", 108);
  fs::remove(library() / "removed kit.json");
  wav("appears.wav", 50);
  wav("replaced.wav", 200);
  fs::remove(library() / "removed.wav");
  std::shared_ptr<const Catalog> catalog;
  // The changed and added kits and the three kits whose samples changed.
  EXPECT_EQ(reads_of([&] { catalog = kits::cache(true); }), 5u);
  expect_as_from_scratch(*catalog);

  const std::vector<kits::Item> rows = kits::items(false);
  std::vector<std::string> labels;
  for (const kits::Item& row : rows[2].children) labels.push_back(row.label);
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "[remove folder from list]", "[assign bank number]", "Drums", "added",
                        "changed", "sample appears", "sample removed", "sample replaced",
                        "steady"}));
  const std::vector<dobrix::KitRef>& bank = catalog->banks[2];
  ASSERT_EQ(bank.size(), 8u);
  EXPECT_EQ(bank[3].patch->clock_bpm, 99);
  EXPECT_EQ(first_sample(bank[4])->frames.size(), 50u);
  EXPECT_TRUE(first_sample(bank[5])->frames.empty());
  EXPECT_EQ(first_sample(bank[6])->frames.size(), 200u);
  EXPECT_EQ(first_sample(bank[7])->frames.size(), 100u);
}

TEST_F(CatalogRebuild, KitsNamingOneSampleFileShareOneDecodedSample) {
  wav("hit.wav", 300);
  kit("a.json", 100, "hit.wav");
  kit("b.json", 101, "hit.wav");
  kit("c.json", 102, "./hit.wav");
  kits::add(library());
  std::shared_ptr<const Catalog> catalog = kits::cache(false);
  ASSERT_EQ(catalog->banks[2].size(), 3u);
  const Sample* a = first_sample(catalog->banks[2][0]);
  ASSERT_EQ(a->frames.size(), 300u);
  EXPECT_EQ(first_sample(catalog->banks[2][1]), a);
  // Another path text is another sample: kits compare samples by path.
  EXPECT_NE(first_sample(catalog->banks[2][2]), a);
  EXPECT_EQ(first_sample(catalog->banks[2][2])->frames, a->frames);

  // A kit read again shares the sample that a kit kept from the last build holds.
  kit("b.json", 99, "hit.wav");
  catalog = kits::cache(true);
  EXPECT_EQ(catalog->banks[2][1].patch->clock_bpm, 99);
  EXPECT_EQ(first_sample(catalog->banks[2][1]), a);
  EXPECT_EQ(first_sample(catalog->banks[2][0]), a);
}

}  // namespace
}  // namespace catalog_rebuild_test
