/*
 * Checks the store file that holds the list of kit folders and the bank number of each source.
 * Loading reads the file, reconciles the numbers with the folders, and writes the result back if
 * something changed. A file that cannot be read is moved aside under another name before a fresh
 * one takes its place. Adding, removing and renumbering are checked by loading the store again,
 * and saving must replace the file in one step or leave it as it was.
 */
#include "instrument/ui/library/kit_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "instrument/ui/library/tests/temp_home.h"

namespace dobrix {
namespace {

namespace fs = std::filesystem;
using KitStore = testing::TempHome;

// The exact text of a new store, down to the indentation and the final newline.
constexpr std::string_view kFresh =
    "{\n  \"folders\": [],\n  \"banks\": {\n    \"basics\": 0,\n    \"demo\": 1\n  }\n}\n";

TEST_F(KitStore, MissingOrBrokenFileBecomesBasicsAndDemo) {
  // Each text must be refused as a whole. Bank numbers are kept in 8 bits, so 300 has to fail
  // instead of wrapping to 44. No text means that there is no file.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"missing", std::nullopt},
      {"not json", "{"},
      {"trailing comma", "{\n  \"folders\": [\n    \"/home/u/kits\",\n  ]\n}\n"},
      {"value above 255", R"({"folders":["/a"],"banks":{"basics":300}})"},
      {"duplicate key", R"({"folders":[],"folders":[]})"},
      {"wrong type", R"({"folders":"/a"})"},
      {"bank not an integer", R"({"banks":{"basics":1.5}})"},
  };
  const fs::path kept = store_file().string() + ".unreadable";
  for (const auto& [name, text] : cases) {
    // Both files go before each case; a copy left from the last one would force the next to be
    // kept under a numbered name.
    fs::remove(store_file());
    fs::remove(kept);
    if (text) write_file(store_file(), *text);
    ::testing::internal::CaptureStderr();
    const kits::Store store = kits::load_store();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store.folders.empty()) << name;
    EXPECT_EQ(store.banks, (std::map<std::string, uint8_t>{{"basics", 0}, {"demo", 1}})) << name;
    // Loading alone has already written the fresh file.
    EXPECT_EQ(read_file(store_file()), kFresh) << name;
    struct stat st {};
    ASSERT_EQ(::stat(store_file().c_str(), &st), 0);
    // The mask drops the file type bits; only the owner may read and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    // The user's file is kept beside the new one, and named once.
    if (text) {
      EXPECT_EQ(read_file(kept), *text) << name;
      EXPECT_EQ(err, "dobrix: could not read " + store_file().string() +
                         " (its text does not parse); kept it as " + kept.string() + "\n")
          << name;
    } else {
      EXPECT_EQ(err, "") << name;
    }
    ::testing::internal::CaptureStderr();
    // The second load finds the file the first one wrote, so it has nothing to report.
    kits::load_store();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << name;
  }
}

TEST_F(KitStore, OversizedOrUnreadableFileIsKeptAndReplaced) {
  // A runaway file is refused from its size alone: nothing of it is read.
  write_file(store_file(), "");
  // Growing the file by its size avoids writing 94 MB where the filesystem supports holes.
  fs::resize_file(store_file(), 94'000'000);
  const fs::path kept = store_file().string() + ".unreadable";
  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(kits::load_store().folders.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "dobrix: could not read " + store_file().string() +
                " (larger than 4 MiB); kept it as " + kept.string() + "\n");
  // The refused file is moved as it is, with its full size.
  EXPECT_EQ(fs::file_size(kept), 94'000'000u);
  EXPECT_EQ(read_file(store_file()), kFresh);

  // When the file cannot be moved aside (every name for it is taken), it is not written over
  // either.
  for (int n = 2; n < 1000; ++n) write_file(kept.string() + "-" + std::to_string(n), "");
  write_file(store_file(), "{,}");
  ::testing::internal::CaptureStderr();
  // The caller still gets a usable store with basics and demo, though nothing is saved.
  EXPECT_EQ(kits::load_store().banks.size(), 2u);
  // The message names the last place tried, which is -999.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "dobrix: could not read " + store_file().string() + " (its text does not parse) nor keep it as " +
                kept.string() + "-999 (File exists); left it as it is\n");
  EXPECT_EQ(read_file(store_file()), "{,}");
}

TEST_F(KitStore, ReadsBothFormsAndWritesKeysInBytewiseOrder) {
  // The array form holds the folders first and then the banks; the written text uses the object
  // form with named keys.
  write_file(store_file(), R"([["/home/x/kits"],{"basics":3,"demo":4,"/home/x/kits":5}])");
  const kits::Store store = kits::load_store();
  EXPECT_EQ(store.folders, (std::vector<fs::path>{"/home/x/kits"}));
  EXPECT_EQ(store.banks.at("/home/x/kits"), 5);
  // Keys are ordered by byte value, and the slash comes before the letters, so the path stands
  // ahead of "basics".
  EXPECT_EQ(kits::store_text(store),
            "{\n  \"folders\": [\n    \"/home/x/kits\"\n  ],\n  \"banks\": {\n"
            "    \"/home/x/kits\": 5,\n    \"basics\": 3,\n    \"demo\": 4\n  }\n}\n");
  // Unknown keys are ignored; nothing changed, so nothing is written back.
  write_file(store_file(), R"({"extra":1,"banks":{"basics":0,"demo":1}})");
  EXPECT_EQ(kits::load_store().banks.size(), 2u);
  // The text is on one line, so a write back would show as the indented form.
  EXPECT_EQ(read_file(store_file()), R"({"extra":1,"banks":{"basics":0,"demo":1}})");
}

TEST_F(KitStore, Reconcile) {
  using Banks = std::map<std::string, uint8_t>;
  struct Case {
    std::string name;
    std::vector<fs::path> folders;
    Banks before, after;
  };
  // The earlier source keeps a number that two claim, and the other takes the lowest free one. In
  // "clash" basics keeps 1, demo moves to 0, and /f gets 2, the next one free.
  const std::vector<Case> cases = {
      {"empty", {}, {}, {{"basics", 0}, {"demo", 1}}},
      {"clash", {"/f"}, {{"basics", 1}, {"demo", 1}}, {{"basics", 1}, {"demo", 0}, {"/f", 2}}},
      {"stale key dropped",
       {},
       {{"basics", 0}, {"demo", 1}, {"/gone", 2}},
       {{"basics", 0}, {"demo", 1}}},
      {"high number kept",
       {"/f"},
       {{"basics", 0}, {"demo", 1}, {"/f", 200}},
       {{"basics", 0}, {"demo", 1}, {"/f", 200}}},
      {"folders in order", {"/b", "/a"}, {}, {{"basics", 0}, {"demo", 1}, {"/b", 2}, {"/a", 3}}},
  };
  for (const Case& c : cases) {
    kits::Store store{c.folders, c.before};
    // The result says whether the banks were changed, so it must be false when they already fit
    // the folders.
    EXPECT_EQ(kits::reconcile(store), c.before != c.after) << c.name;
    EXPECT_EQ(store.banks, c.after) << c.name;
  }

  // With all 128 numbers held, one more folder gets none.
  kits::Store full;
  // 127 folders and the two built-in sources want 129 numbers. /k0 starts at 2, so /k125 gets 127
  // and /k126 is left out.
  for (int i = 0; i < 127; ++i) full.folders.push_back("/k" + std::to_string(i));
  kits::reconcile(full);
  EXPECT_EQ(full.banks.size(), 128u);
  EXPECT_FALSE(full.banks.contains(kits::source_key("/k126")));
  EXPECT_EQ(full.banks.at(kits::source_key("/k125")), 127);
}

TEST_F(KitStore, AddRemoveAndCommitBank) {
  const fs::path a = home / "a", b = home / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  fs::create_directory_symlink(a, home / "link");

  // The result is the folder's place in the list, not its bank number. Adding a known folder gives
  // its old place.
  EXPECT_EQ(kits::add(a), 0u);
  EXPECT_EQ(kits::add(b), 1u);
  EXPECT_EQ(kits::add(a), 0u);
  // Paths are compared after resolving, so the link counts as folder a and "./b" as b.
  EXPECT_EQ(kits::add(home / "link"), 0u);
  EXPECT_EQ(kits::add(home / "." / "b"), 1u);
  kits::Store store = kits::load_store();
  ASSERT_EQ(store.folders.size(), 2u);
  // 0 and 1 belong to basics and demo, so the first folder added gets 2.
  EXPECT_EQ(store.banks.at(kits::source_key(store.folders[0])), 2);
  EXPECT_EQ(store.banks.at(kits::source_key(store.folders[1])), 3);

  // Folder a takes the basics' number; basics moves to the number a gave up.
  kits::commit_bank(0, 0);
  store = kits::load_store();
  EXPECT_EQ(store.banks.at(kits::source_key(store.folders[0])), 0);
  EXPECT_EQ(store.banks.at("basics"), 2);
  EXPECT_EQ(store.banks.at("demo"), 1);

  // Removing a leaves the others' numbers alone.
  kits::remove(0);
  // By now one folder is left, so place 5 does not exist and the call must change nothing.
  kits::remove(5);
  store = kits::load_store();
  ASSERT_EQ(store.folders.size(), 1u);
  // Numbers are not closed up: b keeps 3 although 0 is free again.
  EXPECT_EQ(store.banks, (std::map<std::string, uint8_t>{
                             {"basics", 2}, {"demo", 1}, {kits::source_key(store.folders[0]), 3}}));
}

TEST_F(KitStore, CommitBankWithAllNumbersHeldLeavesTheHolderWithout) {
  kits::Store store;
  // 126 folders and the two built-in sources take exactly the 128 numbers, with /k0 at 2 and so
  // /k3 at 5.
  for (int i = 0; i < 126; ++i) store.folders.push_back("/k" + std::to_string(i));
  kits::reconcile(store);
  store.folders.push_back("/new");  // no number: all 128 are held
  kits::save(store);
  // Place 126 is "/new". It has no number of its own to hand back in exchange, so /k3 cannot
  // simply swap with it.
  kits::commit_bank(126, 5);
  const kits::Store after = kits::load_store();
  EXPECT_EQ(after.banks.at("/new"), 5);
  // The old holder of 5 was a folder; reconciliation then finds no free number for it.
  EXPECT_EQ(after.banks.size(), 128u);
  EXPECT_FALSE(after.banks.contains("/k3"));
}

TEST_F(KitStore, SaveReplacesTheFileByRename) {
  kits::Store store = kits::load_store();
  const std::string old = read_file(store_file());
  const fs::path link = home / "old-link";
  // A second name for the old file's data. Writing in place would change what the link reads,
  // while a rename leaves the old data behind it.
  fs::create_hard_link(store_file(), link);
  store.folders.push_back("/some/folder");
  kits::reconcile(store);
  kits::save(store);
  EXPECT_EQ(read_file(link), old);
  EXPECT_NE(read_file(store_file()), old);
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(store_file().parent_path())) left.push_back(e.path());
  // No temporary file may stay behind in the store's folder.
  EXPECT_EQ(left, (std::vector<fs::path>{store_file()}));
}

TEST_F(KitStore, InvalidUtf8PathFailsTheWrite) {
  kits::Store store = kits::load_store();
  const std::string before = read_file(store_file());
  // The byte 0xFF never occurs in valid UTF-8, so this path cannot be written as JSON text.
  store.folders.push_back(fs::path("/bad\xff"));
  kits::reconcile(store);
  // The bank key has the bad byte replaced by U+FFFD (EF BF BD), so the key itself is valid; the
  // folder path keeps the byte and makes the write fail.
  EXPECT_EQ(store.banks.count("/bad\xEF\xBF\xBD"), 1u);
  EXPECT_FALSE(kits::write_at(store_file(), store).written());
  ::testing::internal::CaptureStderr();
  // save reports the failure on stderr instead of returning it, which is why the output is
  // captured.
  kits::save(store);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("dobrix: could not save kit folders: ")) << err;
  // A failed write must leave the previous store whole.
  EXPECT_EQ(read_file(store_file()), before);
}

}  // namespace
}  // namespace dobrix
