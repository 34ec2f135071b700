/*
 * Pins how the preset tree, its flat list of steps and the lookups between them agree. The tree
 * holds the init row, eight built-in categories, one row per user folder and the add row last. The
 * steps number the loadable sounds in tree order, built-in ones first. A path of row numbers leads
 * to a step index, to a pick (a sound or a folder action), or to nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets/factory_sounds.h"
#include "instrument/core/patch.h"
#include "instrument/ui/library/preset_folders.h"
#include "instrument/ui/library/preset_tree.h"
#include "instrument/ui/library/tests/temp_home.h"

namespace dobrix {
namespace {

namespace fs = std::filesystem;
using PresetBrowser = testing::TempHome;

std::vector<std::string> top_labels(const std::vector<presets::Item>& tree) {
  std::vector<std::string> labels;
  for (const presets::Item& row : tree) labels.push_back(row.label);
  return labels;
}

TEST_F(PresetBrowser, BuiltInTreeAndSteps) {
  const std::vector<presets::Item> tree = presets::items(true);
  EXPECT_EQ(top_labels(tree),
            (std::vector<std::string>{"init", "kick", "snare", "perc", "tom", "hat", "ride",
                                      "glitch", "fx", "[add custom folder]"}));
  EXPECT_TRUE(tree.back().dim);
  EXPECT_FALSE(tree.front().dim);

  const std::vector<presets::Step> steps = presets::steps();
  // Init takes step 0 and the 80 factory sounds follow, so factory sound n is step n + 1.
  ASSERT_EQ(steps.size(), 81u);
  EXPECT_EQ(steps[0].text, presets::INIT_SOUND);
  EXPECT_EQ(tree[8].children[9].label, "10 air");
  EXPECT_EQ(steps[80].text, presets::FACTORY_SOUNDS[79].text);

  struct Case {
    std::string name;
    std::vector<std::size_t> path;
    std::optional<std::size_t> index;
  };
  // Only a row that loads a sound has an index. For {8, 9} it is 1 for init, 70 for the categories
  // before fx and 9 rows into fx, giving 80.
  const std::vector<Case> cases = {
      {"init", {0}, 0},
      {"kick 1 simple", {1, 0}, 1},
      {"fx 10 air", {8, 9}, 80},
      {"category row", {1}, std::nullopt},
      {"action row", {9}, std::nullopt},
      {"past the rows", {1, 10}, std::nullopt},
      {"empty path", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(presets::index_of(c.path), c.index) << c.name;

  EXPECT_EQ(presets::pick(std::vector<std::size_t>{1}), std::nullopt);
  EXPECT_EQ(presets::pick(std::vector<std::size_t>{12}), std::nullopt);
  const std::optional<presets::Pick> kick = presets::pick(std::vector<std::size_t>{1, 0});
  ASSERT_TRUE(kick);
  EXPECT_EQ(kick->kind, presets::Pick::Kind::Embedded);
  EXPECT_EQ(kick->text, presets::FACTORY_SOUNDS[0].text);
  const std::optional<presets::Pick> add = presets::pick(std::vector<std::size_t>{9});
  ASSERT_TRUE(add);
  EXPECT_EQ(add->kind, presets::Pick::Kind::AddFolder);
}

TEST_F(PresetBrowser, UserFolders) {
  // The last names differ only in case, which still counts as a clash: later rows get a number but
  // keep their own spelling.
  for (const char* parent : {"p1/Drums", "p2/drums", "p3/DRUMS"}) {
    fs::create_directories(home / parent);
    ASSERT_TRUE(folders::add(home / parent));
  }
  const std::string sound(presets::FACTORY_SOUNDS[3].text);
  write_file(home / "p2/drums/b-dbz.json", sound);
  write_file(home / "p2/drums/sub/a.json", sound);

  const std::vector<presets::Item> tree = presets::items(false);
  // Init, eight categories, three folders and the add row make 13; user folders start at row 9.
  ASSERT_EQ(tree.size(), 13u);
  EXPECT_EQ(tree[9].label, "Drums");
  EXPECT_EQ(tree[10].label, "drums 2");
  EXPECT_EQ(tree[11].label, "DRUMS 3");
  // An empty folder shows only its remove row.
  ASSERT_EQ(tree[9].children.size(), 1u);
  EXPECT_EQ(tree[9].children[0].label, "[remove folder from list]");
  EXPECT_TRUE(tree[9].children[0].dim);
  // Sub-folders first, then files.
  ASSERT_EQ(tree[10].children.size(), 3u);
  EXPECT_EQ(tree[10].children[1].label, "sub");
  EXPECT_EQ(tree[10].children[2].label, "b");

  // Row 0 of a user folder removes it. The pick's index counts in the folder list, not the tree:
  // row 10 less the 9 built-in rows is 1.
  const std::optional<presets::Pick> remove = presets::pick(std::vector<std::size_t>{10, 0});
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->kind, presets::Pick::Kind::RemoveFolder);
  EXPECT_EQ(remove->label, "drums 2");
  EXPECT_EQ(remove->index, 1u);
  EXPECT_EQ(presets::folder_row(2), std::optional<std::size_t>(11));
  EXPECT_EQ(presets::folder_row(3), std::nullopt);

  const std::vector<presets::Step> steps = presets::steps();
  // The 81 built-in steps plus two files; the empty folder adds none. Tree order puts the file in
  // sub at 81 and b at 82.
  ASSERT_EQ(steps.size(), 83u);
  EXPECT_EQ(steps[81].path, home / "p2/drums/sub/a.json");
  EXPECT_EQ(steps[82].path, home / "p2/drums/b-dbz.json");
  EXPECT_EQ(presets::index_of(std::vector<std::size_t>{10, 2}), std::optional<std::size_t>(82));
}

TEST_F(PresetBrowser, FindStepIgnoresPadColourNoteAndDefaultMacroNames) {
  (void)presets::items(true);
  const int slot = 2;
  std::optional<Sound> sound = Sound::from_json(presets::FACTORY_SOUNDS[12].text);
  ASSERT_TRUE(sound);
  sound->color = Rgb{1, 2, 3};
  sound->note = 77;
  // A name that is the slot's own default, or blank, does not spoil the match. The default depends
  // on the slot, so it is built for the slot given to find_step.
  sound->macros[0].name = Name::capped(sound_macro_name(slot, 0), Name::kMaxChars);
  sound->macros[1].name = Name::capped("  ", Name::kMaxChars);
  EXPECT_EQ(presets::find_step(*sound, slot), std::optional<std::size_t>(13));
  sound->macros[2].name = Name::capped("mine", Name::kMaxChars);
  EXPECT_EQ(presets::find_step(*sound, slot), std::nullopt);
}

}  // namespace
}  // namespace dobrix
