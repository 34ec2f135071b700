/*
 * Checks that a file's identity stays equal while the file is untouched, differs after a change,
 * and is absent for a missing file. The fixture gives each process its own temporary folder,
 * emptied before and after a test, and the tests write small real files into it.
 */
#include "framework/utils/file_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace varne {
namespace {

namespace fs = std::filesystem;

class FileIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("file-identity-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  void write(const fs::path& path, const std::string& text) const {
    std::ofstream(path, std::ios::binary) << text;
  }

  fs::path folder;
};

TEST_F(FileIdentityTest, AbsentFilesHaveNoIdentity) {
  EXPECT_FALSE(file_identity(folder / "missing.wav"));
  EXPECT_FALSE(file_identity(""));
}

TEST_F(FileIdentityTest, StaysWhileTheFileIsUntouched) {
  write(folder / "a.wav", "abc");
  auto first = file_identity(folder / "a.wav");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 3u);
  EXPECT_EQ(file_identity(folder / "a.wav"), first);
}

// Each change keeps the size where it can, so that only the other fields can tell it.
TEST_F(FileIdentityTest, ChangesWithEveryKindOfChange) {
  const fs::path path = folder / "a.wav";
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"rewritten with the same size", [&] { write(path, "xyz"); }},
      {"replaced by another file", [&] {
         // Both files hold "abc", so the size stays 3 and the identity has to notice that another
         // file took the name.
         write(folder / "b.wav", "abc");
         fs::rename(folder / "b.wav", path);
       }},
      {"grown", [&] { write(path, "abcd"); }},
      {"permissions changed", [&] { fs::permissions(path, fs::perms::owner_read); }},
      {"removed", [&] { fs::remove(path); }},
  };
  for (const auto& [what, change] : changes) {
    // Removing first matters after the permissions case: it leaves a read-only file, which the
    // next write could not normally open.
    fs::remove(path);
    write(path, "abc");
    auto before = file_identity(path);
    ASSERT_TRUE(before) << what;
    // Some file systems keep times in coarse steps; wait until a new write would show.
    ::usleep(20000);
    change();
    // After the removal the left side is none and the right side an identity, which also compares
    // as different.
    EXPECT_NE(file_identity(path), before) << what;
  }
}

}  // namespace
}  // namespace varne
