#include "instrument/ui/library/listed_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "instrument/ui/library/kit_catalog.h"
#include "instrument/ui/library/menu_rows.h"
#include "instrument/ui/library/tests/temp_home.h"

namespace dobrix {
namespace {

namespace fs = std::filesystem;

using ListedFile = testing::TempHome;

// A written file belongs to a listing when it lies below a listed folder however its path is
// spelled, or when a row of the listing reaches it through a link; a folder whose name only
// starts like a listed one does not hold it.
TEST_F(ListedFile, AFileBelongsBelowAListedFolderOrAsAListedRow) {
  const fs::path music = home / "music";
  const fs::path elsewhere = home / "elsewhere";
  fs::create_directories(music / "deep" / "er");
  fs::create_directories(home / "music2");
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, music / "linked");
  write_file(elsewhere / "far.json", "{}");
  fs::create_directory_symlink(music, home / "alias");

  kits::Item far;
  far.act = kits::Act{kits::Act::Kind::File, 0, music / "linked" / "far.json"};
  kits::Item folder;
  folder.children = {far};
  const std::vector<kits::Item> tree = {folder};

  struct Case {
    fs::path file;
    bool below;
    bool held;
  };
  const std::vector<Case> cases = {
      {music / "My Kit.json", true, true},
      {music / "deep" / "er" / "new.json", true, true},
      {home / "music2" / ".." / "music" / "a.json", true, true},
      {home / "alias" / "a.json", true, true},
      {home / "music2" / "a.json", false, false},
      {home / "music", false, false},
      {elsewhere / "far.json", false, true},
      {elsewhere / "near.json", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folders::lies_below({music}, c.file), c.below) << c.file;
    EXPECT_EQ(menu_rows::holds_file({music}, tree, c.file), c.held) << c.file;
  }
  EXPECT_FALSE(folders::lies_below({}, music / "a.json"));
  EXPECT_TRUE(folders::lies_below({home / "gone", music / ""}, music / "a.json"));
}

}  // namespace
}  // namespace dobrix
