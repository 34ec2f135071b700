/*
 * Checks how the built-in kits and the user's folders of kit files become a catalog of banks and a
 * tree of rows. Cases write kit files into a temporary home, register the folders with kits::add
 * or a hand-written store file, and let kits::cache build the result. They then compare the
 * returned catalog with the rows held in the shared cache slot, whose lock stays held while those
 * rows are read. Further cases call the label, search and install functions directly, and one
 * checks that looking up the catalog does not wait for the slot's lock.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "instrument/ui/library/factory_kits.h"
#include "instrument/ui/library/kit_cache.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "testing/alloc_counter.h"

namespace catalog_test {
namespace {

namespace fs = std::filesystem;
namespace kits = dobrix::kits;
using dobrix::KitRef;
using dobrix::Patch;
using Kind = kits::RowNumber::Kind;

// Adds one helper to the base fixture, which supplies the home folder, the store path and
// write_file.
class Catalog : public dobrix::testing::TempHome {
 protected:
  // A folder of `count` kit files k000.json, ..., each kit told apart by its tempo.
  fs::path kit_folder(const std::string& name, int count) {
    const fs::path folder = home / name;
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
      Patch kit = Patch::initial();
      // Kit i gets tempo 30 + i, so a test can tell which file landed in a slot: k127 must read
      // 157.
      kit.clock_bpm = 30 + i;
      char file[24];  // room for any int, so the compiler sees no truncation
      // Zero padding makes name order equal number order (k002 before k010), so program i is
      // expected to hold kit i.
      std::snprintf(file, sizeof file, "k%03d.json", i);
      write_file(folder / file, Patch::to_json(kit));
    }
    return folder;
  }
};

TEST_F(Catalog, WithoutAFileBasicsAndDemoHoldBanksZeroAndOne) {
  // Forcing the build keeps a catalog cached by an earlier test in the same process out of this
  // one.
  const std::shared_ptr<const dobrix::Catalog> catalog = kits::cache(true);
  ASSERT_EQ(catalog->banks[0].size(), 10u);
  EXPECT_EQ(*catalog->banks[0][3].patch, kits::basics_patch(3));
  EXPECT_TRUE(catalog->banks[0][3].sounds_only);
  ASSERT_EQ(catalog->banks[1].size(), 6u);
  EXPECT_EQ(*catalog->banks[1][5].patch, kits::demo_patch(5));
  EXPECT_FALSE(catalog->banks[1][5].sounds_only);
  EXPECT_TRUE(catalog->banks[2].empty());
  // `all` holds the ten basics kits followed by the six demo kits.
  EXPECT_EQ(catalog->all.size(), 16u);

  // The same store gives the same catalog; forcing builds a new one.
  EXPECT_EQ(kits::cache(false), catalog);
  // The pointers are compared, not the contents. `catalog` still owns the old object, so the new
  // one cannot reuse its address.
  EXPECT_NE(kits::cache(true), catalog);

  // `rows` refers into the shared slot, so the lock has to live until the last check on it.
  std::lock_guard lock(dobrix::cache_slot::CACHE().lock);
  const std::vector<kits::Item>& rows = dobrix::cache_slot::CACHE().cache->items;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].label, "basics");
  EXPECT_EQ(rows[0].number, kits::RowNumber::of(0));
  EXPECT_EQ(rows[0].children[3].label, "4 metal");
  // Labels count from 1 while indexes and the Act's number count from 0: child 3 is "4 metal" and
  // carries 3.
  EXPECT_EQ(rows[0].children[3].act, (kits::Act{kits::Act::Kind::Basics, 3, {}}));
  EXPECT_EQ(rows[1].label, "demo");
  EXPECT_EQ(rows[1].number, kits::RowNumber::of(1));
  EXPECT_EQ(rows[1].children[5].label, "kit 6");
  // The row that offers to add a folder comes after the sources and is dimmed.
  EXPECT_EQ(rows[2].label, "[add custom folder]");
  EXPECT_TRUE(rows[2].dim);
}

TEST_F(Catalog, FolderKitsTakeProgramsUpTo127) {
  // Two more kits than the 128 programs of a bank, so that k128 and k129 overflow it.
  kits::add(kit_folder("drums", 130));
  // No forcing is needed: the add changed the store, so a catalog cached before it no longer fits.
  const std::shared_ptr<const dobrix::Catalog> catalog = kits::cache(false);
  ASSERT_EQ(catalog->banks[2].size(), 128u);
  EXPECT_EQ(catalog->banks[2][127].patch->clock_bpm, 30 + 127);
  // Kits beyond the last program stay in `all`: 10 basics + 6 demo + 130 from the folder = 146.
  // The last is k129 with tempo 159.
  EXPECT_EQ(catalog->all.size(), 146u);
  EXPECT_EQ(catalog->all.back().patch->clock_bpm, 30 + 129);

  std::lock_guard lock(dobrix::cache_slot::CACHE().lock);
  const std::vector<kits::Item>& rows = dobrix::cache_slot::CACHE().cache->items;
  ASSERT_EQ(rows.size(), 4u);
  const kits::Item& folder = rows[2];
  EXPECT_EQ(folder.label, "drums");
  EXPECT_EQ(folder.number, kits::RowNumber::of(2));
  // Two action rows come before the 130 kits, so kit i sits at child i + 2 and k127 at child 129.
  ASSERT_EQ(folder.children.size(), 132u);
  EXPECT_EQ(folder.children[0].label, "[remove folder from list]");
  EXPECT_EQ(folder.children[1].label, "[assign bank number]");
  EXPECT_EQ(folder.children[2].label, "k000");
  EXPECT_EQ(folder.children[2].number, kits::RowNumber::of(0));
  EXPECT_EQ(folder.children[129].number, kits::RowNumber::of(127));
  // k128 and k129 are still listed, but as kits without a program number.
  EXPECT_EQ(folder.children[130].number, kits::RowNumber::unassigned());
  EXPECT_EQ(folder.children[131].number, kits::RowNumber::unassigned());
}

TEST_F(Catalog, UnreadableKitTakesNoNumber) {
  const fs::path folder = kit_folder("k", 2);
  // The entries are built by hand because a scan would not list gone.json, which does not exist.
  // The folder entry holds a second readable kit to show how numbering goes on inside it.
  std::vector<dobrix::folders::Entry> entries = {
      {dobrix::folders::Entry::Kind::File, "a", folder / "k000.json", {}},
      {dobrix::folders::Entry::Kind::File, "gone", folder / "gone.json", {}},
      {dobrix::folders::Entry::Kind::Folder,
       "sub",
       folder,
       {{dobrix::folders::Entry::Kind::File, "b", folder / "k001.json", {}}}},
  };
  // One accumulator passes through nested folders, so numbers run on: "a" takes 0 and "b" inside
  // "sub" takes 1.
  kits::Walk acc;
  const std::vector<kits::Item> rows = kits::walk_entries(entries, acc);
  // The missing file gives no row at all, so the second row is the folder, which has a blank
  // number of its own.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].number, kits::RowNumber::of(0));
  EXPECT_EQ(rows[1].number, kits::RowNumber::blank());
  EXPECT_EQ(rows[1].children.at(0).number, kits::RowNumber::of(1));
  EXPECT_EQ(acc.bank.size(), 2u);
  // This is the next program to hand out; the missing file did not use one up.
  EXPECT_EQ(acc.program, 2);
}

TEST_F(Catalog, StoredBankAbove127IsNeverIndexed) {
  // The folder entry and the bank key must spell the path alike. A key that matches no listed
  // folder is dropped as stale, and the folder would then get a low number instead of 200.
  const fs::path folder = fs::canonical(kit_folder("high", 3));
  write_file(store_file(), "{\"folders\":[\"" + folder.string() +
                               "\"],\"banks\":{\"basics\":0,\"demo\":1,\"" + folder.string() +
                               "\":200}}");
  const std::shared_ptr<const dobrix::Catalog> catalog = kits::cache(true);
  // The three kits still count in `all` (16 + 3), although no bank can reach them.
  EXPECT_EQ(catalog->all.size(), 19u);
  for (std::size_t b = 2; b < catalog->banks.size(); ++b) EXPECT_TRUE(catalog->banks[b].empty());
  std::lock_guard lock(dobrix::cache_slot::CACHE().lock);
  // The row shows the stored number even though it lies outside the indexed banks.
  EXPECT_EQ(dobrix::cache_slot::CACHE().cache->items[2].number, kits::RowNumber::of(200));
}

TEST_F(Catalog, SameFolderLabelsAreNumbered) {
  // Labels are compared without regard to case. The parents x, y and z keep the three folders
  // apart even on a filesystem that ignores case.
  for (const char* path : {"x/Drums", "y/drums", "z/DRUMS"}) kits::add(kit_folder(path, 1));
  kits::cache(true);
  std::lock_guard lock(dobrix::cache_slot::CACHE().lock);
  const std::vector<kits::Item>& rows = dobrix::cache_slot::CACHE().cache->items;
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[2].label, "Drums");
  EXPECT_EQ(rows[3].label, "drums 2");
  EXPECT_EQ(rows[4].label, "DRUMS 3");
}

TEST_F(Catalog, KitLabels) {
  // Every file in the table holds the same valid kit, so only its name decides the label.
  const std::string kit = Patch::to_json(Patch::initial());
  // A "-dbk" ending is cut in any letter case and the rest is trimmed: " spaced -dbk" becomes
  // "spaced". A name with nothing left becomes "kit", while "dbk" has no hyphen and stays whole.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"808-DBK.json", "808"},
      {"-dbk.json", "kit"},
      {"dbk.json", "dbk"},
      {"House.JSON", "House"},
      {" spaced -dbk.json", "spaced"},
      {"kick-dbz.json", std::nullopt},
      {"kit.txt", std::nullopt},
  };
  for (const auto& [name, label] : cases) {
    write_file(home / name, kit);
    EXPECT_EQ(kits::kit_label(home / name), label) << name;
  }
  // The name alone is not enough: a JSON file holding a single sound is no kit and gets no label.
  write_file(home / "sound.json", R"({"version":3,"sound":{}})");
  EXPECT_EQ(kits::kit_label(home / "sound.json"), std::nullopt);
  EXPECT_EQ(kits::strip_dbk("abc"), "abc");
  EXPECT_EQ(kits::strip_dbk("x-DbK"), "x");

  // The counts carry over between calls and ignore case, so "drums" is the second use of "Drums"
  // and keeps its own spelling.
  std::map<std::string, int> counts;
  EXPECT_EQ(kits::unique_label("Drums", counts), "Drums");
  EXPECT_EQ(kits::unique_label("drums", counts), "drums 2");
  EXPECT_EQ(kits::unique_label("Other", counts), "Other");
}

TEST_F(Catalog, FindIgnoresPadFieldsAndComparesKitFieldsOnlyForWholeKits) {
  // Entry 0 is a sounds-only kit and entry 1 a whole kit; `from` in the cases picks which one is
  // copied and changed.
  dobrix::Catalog catalog;
  catalog.all = {{kits::basics_patch(1), true}, {kits::demo_patch(0), false}};
  struct Case {
    std::string name;
    std::size_t from;
    void (*change)(Patch&);
    std::optional<std::size_t> found;
  };
  // A macro name equal to the pad's own default counts as no name, after trimming. Pad index 4 is
  // E and macro index 2 is 3, so " Macro E3 " still matches, while "Macro A3" is pad 0's default
  // and makes a difference on pad 4.
  const std::vector<Case> cases = {
      {"basics as it is", 0, [](Patch&) {}, 0},
      {"basics, other pads and master", 0,
       [](Patch& p) {
         // Pad color and note never count. Master and tempo are ignored here only because the
         // entry is sounds-only; the demo cases below show them breaking the match.
         p.sounds[2].color = {1, 2, 3};
         p.sounds[2].note = 90;
         p.mixer.master = 3;
         p.clock_bpm = 99;
       },
       0},
      {"basics, macro named by default", 0,
       [](Patch& p) { p.sounds[4].macros[2].name = dobrix::Name::capped(" Macro E3 ", 10); }, 0},
      {"basics, macro named by another pad's default", 0,
       [](Patch& p) { p.sounds[4].macros[2].name = dobrix::Name::capped("Macro A3", 10); },
       std::nullopt},
      {"basics, a sound changed", 0, [](Patch& p) { p.sounds[5].level -= 1; }, std::nullopt},
      {"demo, other pads and kit macros", 1,
       [](Patch& p) {
         p.sounds[0].color = {9, 9, 9};
         p.sounds[0].note = 1;
         p.macros[0].value = 77;
         p.macro_glide = dobrix::MacroGlide::over(dobrix::Division::N1_2);
       },
       1},
      {"demo, other master", 1, [](Patch& p) { p.mixer.master -= 1; }, std::nullopt},
      {"demo, other clock", 1, [](Patch& p) { p.clock_override = true; }, std::nullopt},
      {"demo, other channel", 1, [](Patch& p) { p.midi_channel = 3; }, std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the changes from adding up.
    Patch patch = *catalog.all[c.from].patch;
    c.change(patch);
    EXPECT_EQ(catalog.find(patch), c.found) << c.name;
  }
  EXPECT_EQ(dobrix::Catalog::empty()->find(Patch::initial()), std::nullopt);
}

TEST_F(Catalog, InstallKeepsPadsAndForSoundsOnlyKitsTheKitFields) {
  // These values are set so that the checks can tell a kept field from one taken over from the
  // source.
  Patch current = Patch::initial();
  current.sounds[1].color = {1, 2, 3};
  current.sounds[1].note = 70;
  current.mixer.master = 20;
  current.mixer.mute[4] = true;
  current.clock_bpm = 90;
  current.clock_override = true;
  current.midi_channel = 5;
  current.macros[3].value = 99;

  for (bool sounds_only : {true, false}) {
    Patch source = kits::demo_patch(3);
    source.macros[3].value = 11;
    source.macro_snaps[0] = std::array<int32_t, 16>{};
    // Both copies are made before the counter starts, so only install itself is measured. An
    // allocation there could stall the audio.
    Patch patch = current;
    const KitRef kit{source, sounds_only};
    {
      // Program changes install on the audio thread.
      dobrix::testing::AllocCounter allocations;
      kits::install(patch, kit);
      EXPECT_EQ(allocations.count(), 0u);
    }
    SCOPED_TRACE(sounds_only ? "sounds only" : "whole kit");
    EXPECT_EQ(patch.sounds[1].color, current.sounds[1].color);
    EXPECT_EQ(patch.sounds[1].note, 70);
    EXPECT_EQ(patch.sounds[1].name, source.sounds[1].name);
    // Kit macros come from the source in both modes, so 99 gives way to 11 even for a sounds-only
    // kit.
    EXPECT_EQ(patch.macros[3].value, 11);
    EXPECT_EQ(patch.macro_snaps, source.macro_snaps);
    // With sounds only, the mixer, clock and channel stay as they were (master 20, tempo 90,
    // channel 5); a whole kit brings its own.
    const Patch& kit_fields = sounds_only ? current : source;
    EXPECT_EQ(patch.mixer, kit_fields.mixer);
    EXPECT_EQ(patch.clock_bpm, kit_fields.clock_bpm);
    EXPECT_EQ(patch.clock_override, kit_fields.clock_override);
    EXPECT_EQ(patch.midi_channel, kit_fields.midi_channel);
  }
}

TEST_F(Catalog, TryCatalogNeverWaits) {
  // A catalog must exist first, or an empty result below could mean an empty slot instead of a
  // held lock.
  kits::cache(true);
  // The attempt runs on its own thread because trying a standard mutex again on the thread that
  // holds it is undefined. The join makes `got` final before it is returned.
  auto from_other_thread = [] {
    bool got = false;
    std::thread([&] { got = kits::try_catalog().has_value(); }).join();
    return got;
  };
  {
    std::lock_guard lock(dobrix::cache_slot::CACHE().lock);
    // If try_catalog waited for the lock, the join would hang here, since this thread lets go only
    // after it.
    EXPECT_FALSE(from_other_thread());
  }
  EXPECT_TRUE(from_other_thread());
  // Ten basics kits come first in `all`, so demo kit 4 is at 10 + 4.
  EXPECT_EQ(kits::locate_patch(kits::demo_patch(4)), std::optional<std::size_t>(14));
}

TEST_F(Catalog, SpecialFilesDoNotBlockTheBuild) {
  const fs::path folder = kit_folder("odd", 1);
  // Opening a FIFO for reading normally blocks until a writer appears, so a build that opened it
  // would hang.
  ASSERT_EQ(::mkfifo((folder / "k.json").c_str(), 0600), 0);
  // /dev/zero has no end, so reading it as a file to its end would never finish.
  fs::create_symlink("/dev/zero", folder / "zero.json");
  kits::add(folder);
  const std::shared_ptr<const dobrix::Catalog> catalog = kits::cache(false);
  // Only k000.json counts: 16 built-in kits + 1.
  EXPECT_EQ(catalog->all.size(), 17u);
  EXPECT_EQ(catalog->banks[2].size(), 1u);
}

}  // namespace
}  // namespace catalog_test
