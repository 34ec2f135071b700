/*
 * Checks how the kit tree becomes menu nodes and how a path of row positions in that menu leads
 * back to a kit, a folder or a bank number. The first two tests build rows by hand and look only
 * at to_nodes. The last one adds two folders to the store in a temporary home, and its later
 * lookups depend on those folders and on the order they were added.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "instrument/ui/library_steps/kit_nodes.h"
#include "instrument/ui/library/kit_menu.h"
#include "instrument/ui/library/kit_store.h"
#include "instrument/ui/library/tests/temp_home.h"

namespace dobrix {
namespace {

namespace fs = std::filesystem;
using KitMenu = testing::TempHome;

kits::Item kit_menu_row(std::string label, kits::RowNumber number,
                        std::vector<kits::Item> children = {}) {
  kits::Item row;
  row.label = std::move(label);
  row.number = number;
  row.children = std::move(children);
  // Tests row.children because the children parameter has been moved from by now. Only a leaf gets
  // an act; a row with children just opens its submenu.
  if (row.children.empty()) row.act = kits::Act{kits::Act::Kind::Basics, 0, {}};
  return row;
}

std::vector<std::string> kit_menu_prefixes(const std::vector<widgets::MenuNode>& nodes) {
  std::vector<std::string> out;
  for (const widgets::MenuNode& node : nodes) out.push_back(node.prefix);
  return out;
}

TEST_F(KitMenu, NumberColumn) {
  using N = kits::RowNumber;
  struct Case {
    std::string name;
    std::vector<kits::Item> rows;
    std::vector<std::string> want;
  };
  // The column is as wide as its widest number plus one space, with numbers aligned right: 10
  // makes it two digits, so 0 becomes " 0 ". The unassigned mark "---" counts as three characters.
  // A blank row is padded to the same width, but when all rows are blank there is no column at
  // all.
  const std::vector<Case> cases = {
      {"numbers up to two digits",
       {kit_menu_row("a", N::of(0)), kit_menu_row("b", N::of(1)), kit_menu_row("c", N::of(2)),
        kit_menu_row("d", N::of(10)), kit_menu_row("e", N::blank())},
       {" 0 ", " 1 ", " 2 ", "10 ", "   "}},
      {"an unassigned row widens to three",
       {kit_menu_row("a", N::unassigned()), kit_menu_row("b", N::of(0))},
       {"--- ", "  0 "}},
      {"three digits", {kit_menu_row("a", N::of(127)), kit_menu_row("b", N::of(5))},
       {"127 ", "  5 "}},
      {"sub-folders only",
       {kit_menu_row("x", N::blank(), {kit_menu_row("k", N::of(0))}),
        kit_menu_row("y", N::blank(), {kit_menu_row("k", N::of(0))})},
       {"", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kit_menu_prefixes(kits::to_nodes(c.rows, std::nullopt)), c.want) << c.name;
  }
}

TEST_F(KitMenu, OnlyTheMarkedTopLevelRowIsMarked) {
  using N = kits::RowNumber;
  const std::vector<kits::Item> rows = {
      kit_menu_row("basics", N::of(0), {kit_menu_row("1", N::of(0)), kit_menu_row("2", N::of(1))}),
      kit_menu_row("demo", N::of(1), {kit_menu_row("1", N::of(0))}),
  };
  // The mark is a position among the top-level rows. The first child is also at position 0 and
  // must stay unchecked.
  const std::vector<widgets::MenuNode> nodes = kits::to_nodes(rows, 0);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_TRUE(nodes[0].checked);
  EXPECT_FALSE(nodes[1].checked);
  for (const widgets::MenuNode& child : nodes[0].children) EXPECT_FALSE(child.checked);
  // Children get their own column.
  EXPECT_EQ(kit_menu_prefixes(nodes[0].children), (std::vector<std::string>{"0 ", "1 "}));
  // A position past the last row is accepted and leaves the first row unmarked.
  EXPECT_FALSE(kits::to_nodes(rows, 5)[0].checked);
}

TEST_F(KitMenu, PicksPositionsAndBanks) {
  // Both folders end in "drums", so the second one added is told apart by the label "drums 2".
  for (const char* parent : {"one/drums", "two/drums"}) {
    fs::create_directories(home / parent);
    kits::add(home / parent);
  }
  const std::vector<kits::Item> tree = kits::items(true);
  ASSERT_EQ(tree.size(), 5u);
  EXPECT_EQ(tree[3].label, "drums 2");
  const std::vector<widgets::MenuNode> nodes = kits::to_nodes(tree, std::nullopt);
  EXPECT_EQ(kit_menu_prefixes(nodes), (std::vector<std::string>{"0 ", "1 ", "2 ", "3 ", "  "}));
  EXPECT_TRUE(nodes[4].dimmed);

  // Row 3 is folder 1, since the basics and demo rows come before the folders. Its first child
  // removes the folder and its second assigns a bank.
  const std::optional<kits::Pick> remove = kits::pick(std::vector<std::size_t>{3, 0});
  ASSERT_TRUE(remove);
  EXPECT_EQ(*remove, (kits::Pick{kits::Pick::Kind::RemoveFolder, 1, {}, "drums 2"}));
  EXPECT_EQ(kits::pick(std::vector<std::size_t>{3, 1}),
            (kits::Pick{kits::Pick::Kind::AssignBank, 1, {}, {}}));
  EXPECT_EQ(kits::pick(std::vector<std::size_t>{1, 2}),
            (kits::Pick{kits::Pick::Kind::Demo, 2, {}, {}}));
  // A path that stops at a row with a submenu picks nothing, and neither does one past the end of
  // the tree.
  EXPECT_EQ(kits::pick(std::vector<std::size_t>{1}), std::nullopt);
  EXPECT_EQ(kits::pick(std::vector<std::size_t>{7}), std::nullopt);
  EXPECT_EQ(kits::folder_row(1), std::optional<std::size_t>(3));
  EXPECT_EQ(kits::folder_row(2), std::nullopt);

  struct IndexCase {
    std::vector<std::size_t> path;
    std::optional<std::size_t> want;
  };
  // Index numbers run on across the two built-in rows: basics fill 0 to 9, so demo child 1 is 10 +
  // 1 = 11 and the last demo kit is 15. Folder rows have no such index, nor does an empty path.
  const std::vector<IndexCase> index_cases = {
      {{0, 0}, 0}, {{1, 1}, 11}, {{1, 5}, 15}, {{1, 6}, std::nullopt},
      {{1}, std::nullopt}, {{2, 0}, std::nullopt}, {{9, 0}, std::nullopt}, {{}, std::nullopt},
  };
  for (const IndexCase& c : index_cases) {
    EXPECT_EQ(kits::index_of(c.path), c.want) << ::testing::PrintToString(c.path);
  }

  // basics 0, demo 1, the first drums 2, the second 3.
  EXPECT_EQ(kits::bank_of(0), std::optional<std::uint8_t>(2));
  EXPECT_EQ(kits::bank_of(1), std::optional<std::uint8_t>(3));
  EXPECT_EQ(kits::bank_of(2), std::nullopt);
  struct TakenCase {
    std::size_t folder;
    std::uint8_t n;
    std::optional<std::string> want;
  };
  // The answer names who else holds the number. Folder 0 asking for its own 2 gets nothing, while
  // folder 1 asking for 2 gets "drums". Folder 2 does not exist, so it gets nothing even for 0,
  // which basics holds.
  const std::vector<TakenCase> taken_cases = {
      {0, 0, "basics"}, {0, 1, "demo"}, {0, 2, std::nullopt}, {0, 3, "drums 2"},
      {1, 2, "drums"},  {1, 9, std::nullopt}, {2, 0, std::nullopt},
  };
  for (const TakenCase& c : taken_cases) {
    // The cast prints a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(kits::taken_by(c.folder, c.n), c.want) << c.folder << " " << int(c.n);
  }
  const kits::Store store = kits::load_store();
  // A key that matches no folder comes back unchanged as its own label.
  EXPECT_EQ(kits::label_for(store.folders, "/nowhere"), "/nowhere");
  EXPECT_EQ(kits::label_for(store.folders, kits::source_key(store.folders[1])), "drums 2");
}

}  // namespace
}  // namespace dobrix
