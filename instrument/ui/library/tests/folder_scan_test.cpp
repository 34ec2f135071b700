/*
 * Runs the folder scan on real directory trees in a temporary folder. The scan asks a label
 * function which files to list, walks subfolders, and returns a tree of entries. Cases cover its
 * order, its limits on depth and count, symlink loops and equal labels. Where the result depends
 * on the order in which the filesystem lists a folder, the test reads that order itself and
 * derives the expected result from it.
 */
#include "instrument/ui/library/folder_scan.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace dobrix {
namespace {

namespace fs = std::filesystem;

// Gives each test a root folder of its own and deletes it with its contents afterwards.
class FolderScan : public ::testing::Test {
 protected:
  fs::path root;

  void SetUp() override {
    // mkdtemp writes the final name over the X's, so it needs a buffer it can change, and `root`
    // is set only after the call.
    std::string tmpl = (fs::temp_directory_path() / "dobrix-scan-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
  }
  void TearDown() override { fs::remove_all(root); }

  void touch(const fs::path& relative) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << "{}";
  }

  // Every ".json" file, labelled by its stem.
  static std::optional<std::string> stem_label(const fs::path& p) {
    if (p.extension() != ".json") return std::nullopt;
    return p.stem().string();
  }

  // The label function is the only file filter the tests supply: a file without a label is left
  // out.
  std::vector<folders::Entry> scan() const { return folders::scan_with(root, stem_label); }
};

// "label" for a file, "label/" and its children in brackets for a folder.
std::string shape(const std::vector<folders::Entry>& entries) {
  std::string out;
  for (const folders::Entry& e : entries) {
    if (!out.empty()) out += ' ';
    out += e.label;
    if (e.kind == folders::Entry::Kind::Folder) out += "/[" + shape(e.children) + "]";
  }
  return out;
}

TEST_F(FolderScan, OrderDepthAndSkippedEntries) {
  touch("b.json");
  touch("A.json");
  touch("notes.txt");
  touch(".hidden.json");
  touch("__MACOSX/x.json");
  touch(".git/y.json");
  touch("Zed/z.json");
  touch("alpha/only.txt");  // nothing listable: dropped
  touch("d1/d2/d3/d4/d5/five.json");
  touch("d1/d2/d3/d4/d5/d6/six.json");
  // Folders come before files, and each group is sorted without regard to case: d1 before Zed, A
  // before b. Folders are followed five levels deep, so six.json in d6 is missing, as are the
  // hidden entries and __MACOSX.
  EXPECT_EQ(shape(scan()), "d1/[d2/[d3/[d4/[d5/[five]]]]] Zed/[z] A b");

  // A missing root and a root that is a file both give an empty list instead of an error.
  EXPECT_TRUE(folders::scan_with(root / "missing", stem_label).empty());
  EXPECT_TRUE(folders::scan_with(root / "b.json", stem_label).empty());
}

TEST_F(FolderScan, KeepsTheFirst400EntriesInListingOrder) {
  for (int i = 0; i < 450; ++i) touch(std::to_string(i).append(".json"));
  std::vector<std::string> listed;
  // Relies on an unchanged folder being listed in the same order again when the scan reads it.
  for (const auto& e : fs::directory_iterator(root)) listed.push_back(e.path().stem().string());
  // The limit applies before sorting, so the listing decides which 400 of the 450 stay. Sets are
  // compared because the scan returns them sorted.
  const std::set<std::string> first(listed.begin(), listed.begin() + 400);
  const std::vector<folders::Entry> entries = scan();
  ASSERT_EQ(entries.size(), 400u);
  std::set<std::string> kept;
  for (const folders::Entry& e : entries) kept.insert(e.label);
  EXPECT_EQ(kept, first);
}

TEST_F(FolderScan, FollowsEachRealFolderOnce) {
  touch("sub/s.json");
  touch("other/o.json");
  // Leads from inside the tree back to its top; without a record of visited folders the walk would
  // go round until the depth limit.
  fs::create_directory_symlink(root, root / "sub" / "loop");
  fs::create_directory_symlink(root / "other", root / "sub" / "again");
  const std::string got = shape(scan());
  // "other" is reached twice (directly and through sub/again) and listed at whichever visit
  // comes first in listing order; the loop back to the root gives nothing.
  EXPECT_TRUE(got == "other/[o] sub/[s]" || got == "sub/[again/[o] s]") << got;
}

TEST_F(FolderScan, SameLabelsGetNumbersInListingOrder) {
  // The three names differ only in case, so this needs a filesystem that tells them apart.
  touch("File.json");
  touch("file.json");
  touch("FILE.json");
  std::vector<std::string> listed;
  for (const auto& e : fs::directory_iterator(root)) listed.push_back(e.path().stem().string());
  const std::vector<folders::Entry> entries = scan();
  ASSERT_EQ(entries.size(), 3u);
  // The labels are equal for sorting, so the listing order must survive the sort: the first keeps
  // its label and the next two get 2 and 3.
  EXPECT_EQ(entries[0].label, listed[0]);
  EXPECT_EQ(entries[1].label, listed[1] + " 2");
  EXPECT_EQ(entries[2].label, listed[2] + " 3");
  // Only the label gets the number; the path must still name the real file.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(entries[i].path.stem(), listed[i]);
}

TEST_F(FolderScan, Dedupe) {
  struct Case {
    std::vector<std::string> in, out;
  };
  // A made-up label can clash with a real one. The second "file" becomes "file 2", so the entry
  // really called "file 2" is now the second of that name and becomes "file 2 2".
  const std::vector<Case> cases = {
      {{"a", "b"}, {"a", "b"}},
      {{"Drums", "drums", "DRUMS"}, {"Drums", "drums 2", "DRUMS 3"}},
      {{"file", "file", "file 2"}, {"file", "file 2", "file 2 2"}},
  };
  for (const Case& c : cases) {
    std::vector<folders::Entry> entries;
    for (const std::string& label : c.in)
      entries.push_back({folders::Entry::Kind::File, label, {}, {}});
    folders::dedupe(entries);
    std::vector<std::string> got;
    for (const folders::Entry& e : entries) got.push_back(e.label);
    EXPECT_EQ(got, c.out) << c.in[0];
  }
}

}  // namespace
}  // namespace dobrix
