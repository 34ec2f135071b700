/*
 * Walks one memo through the life of two files: looking gives the present state, remembering
 * stores it, and a later look compares against it. The steps build on each other, so their order
 * matters.
 */
#include "framework/utils/file_memo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace varne {
namespace {

namespace fs = std::filesystem;

class FileMemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("file-memo-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
};

// A remembered file counts as unchanged until it is rewritten, replaced, removed or (for one
// remembered as missing) created.
TEST_F(FileMemoTest, APathIsUnchangedUntilItsFileChanges) {
  FileMemo memo;
  const fs::path file = folder / "kick.wav";
  std::ofstream(file) << "not a wav";
  EXPECT_FALSE(memo.look(file).unchanged);
  memo.remember(file, memo.look(file).now);
  EXPECT_TRUE(memo.look(file).unchanged);

  // The text grows from 9 to 16 bytes, so the size alone can show this change.
  std::ofstream(file) << "still not a wav!";
  EXPECT_FALSE(memo.look(file).unchanged);
  memo.remember(file, memo.look(file).now);
  // The new file gets the same 16 bytes as the one moved away, so its size cannot give it away.
  fs::rename(file, folder / "old.wav");
  std::ofstream(file) << "still not a wav!";
  EXPECT_FALSE(memo.look(file).unchanged);

  const fs::path gone = folder / "gone.wav";
  memo.remember(gone, memo.look(gone).now);
  EXPECT_TRUE(memo.look(gone).unchanged);
  std::ofstream(gone) << "here now";
  EXPECT_FALSE(memo.look(gone).unchanged);

  memo.remember(file, memo.look(file).now);
  memo.forget(file);
  EXPECT_FALSE(memo.look(file).unchanged);
  // The entry for `gone` remains, although its file has changed since.
  EXPECT_EQ(memo.size(), 1u);
}

}  // namespace
}  // namespace varne
