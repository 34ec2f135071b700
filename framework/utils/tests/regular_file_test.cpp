/*
 * Runs the bounded file readers against real files, a FIFO and a device, inside a folder made
 * afresh for each test. One table drives both readers: read_file_bytes must give the expected
 * error or text, and read_regular_file must succeed for the same cases. A second test pins the
 * bound used when the caller names none.
 */
#include "framework/utils/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace varne {
namespace {

namespace fs = std::filesystem;

class RegularFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders;
    // remove_all then clears what an earlier run with the same id left.
    folder = fs::temp_directory_path() / ("regular-file-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path write(const std::string& name, const std::string& text) const {
    std::ofstream(folder / name, std::ios::binary) << text;
    return folder / name;
  }
  // A file of that size without its bytes on the disk.
  fs::path sparse(const std::string& name, std::uintmax_t size) const {
    write(name, "");
    fs::resize_file(folder / name, size);
    return folder / name;
  }

  fs::path folder;
};

TEST_F(RegularFile, ReadsOnlyRegularFilesWithinTheBound) {
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string name;
    fs::path path;
    std::size_t bound;
    std::optional<std::string> error;  // none: the file's text is read
    std::string text = {};
  };
  // The entries create their files while the list is built, so all exist before the first read.
  // Exactly 10 bytes pass a bound of 10, and 11 are refused.
  const std::vector<Case> cases = {
      {"at the bound", write("ten", "0123456789"), 10, std::nullopt, "0123456789"},
      {"empty", write("empty", ""), 10, std::nullopt},
      {"one byte over", write("eleven", "0123456789a"), 10, "larger than 10 bytes"},
      {"missing", folder / "missing", 10, "No such file or directory"},
      {"folder", folder, 10, "Is a directory"},
      // Neither may block nor run on: a FIFO without a writer, a device without an end.
      {"fifo", folder / "fifo", kSettingsFileLimit, "not a regular file"},
      {"endless device", "/dev/zero", kDocumentFileLimit, "not a regular file"},
      {"huge", sparse("huge", kDocumentFileLimit + 1), kDocumentFileLimit, "larger than 64 MiB"},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const FileBytes read = read_file_bytes(c.path, c.bound);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
    EXPECT_EQ(read.error, c.error) << c.name;
    if (!c.error) {
      EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), c.text) << c.name;
    }
    // This reader tells only success from failure, so it is held to the presence of an error, not
    // its wording.
    EXPECT_EQ(read_regular_file(c.path, c.bound).has_value(), !c.error) << c.name;
  }
}

TEST_F(RegularFile, SettingsBoundIsTheDefault) {
  // No bound is passed here: a file of exactly kSettingsFileLimit is read, and one byte more is
  // refused.
  EXPECT_TRUE(read_regular_file(sparse("settings", kSettingsFileLimit)));
  EXPECT_FALSE(read_regular_file(sparse("runaway", kSettingsFileLimit + 1)));
  EXPECT_EQ(read_file_bytes(folder / "runaway", kSettingsFileLimit).error, "larger than 4 MiB");
}

}  // namespace
}  // namespace varne
