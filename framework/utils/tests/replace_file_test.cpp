#include "framework/utils/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace varne {

void PrintTo(const WriteResult& result, std::ostream* out) {
  static constexpr const char* kStates[] = {"done", "unflushed", "failed"};
  *out << kStates[int(result.state)] << " (" << result.error.message() << ")";
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class FileReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("replace-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    set_replace_file_fault_for_tests(std::nullopt);
    set_file_events_for_tests(nullptr);
    set_no_rename_nor_link_for_tests(false);
    set_folder_open_fault_for_tests(std::nullopt);
    fs::remove_all(folder);
  }

  std::string read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  unsigned mode(const fs::path& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // A new file takes its name, and never the place of a file or a link that has it.
  void expect_creating_never_replaces() const {
    const fs::path path = folder / "kick-sound1-osc1.wav";
    EXPECT_TRUE(create_file(path, Bytes{'n', 'e', 'w'}, 0640).done());
    EXPECT_EQ(read(path), "new");
    EXPECT_EQ(mode(path), 0640u);
    EXPECT_EQ(create_file(path, Bytes{'x'}, 0644),
              WriteResult::failed(make_error_code(std::errc::file_exists)));
    EXPECT_EQ(read(path), "new");
    fs::create_symlink("nowhere", folder / "link");
    EXPECT_EQ(create_file(folder / "link", Bytes{'x'}, 0644),
              WriteResult::failed(make_error_code(std::errc::file_exists)));
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    EXPECT_EQ(entries(), 2u);
  }
  std::size_t entries() const {
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  fs::path folder;
};

TEST_F(FileReplace, ModesOfNewAndReplacedFiles) {
  const Bytes text = {'n', 'e', 'w'};
  struct Case {
    const char* what;
    std::optional<mode_t> existing;
    FileMode mode;
    unsigned expected;
  };
  const std::vector<Case> cases = {
      {"new file", std::nullopt, FileMode::keep_or(0644), 0644},
      {"replaced keeps its mode", 0600, FileMode::keep_or(0644), 0600},
      {"settings are always private", 0644, FileMode::exactly(0600), 0600},
      {"new settings file", std::nullopt, FileMode::exactly(0600), 0600},
  };
  for (const Case& c : cases) {
    const fs::path path = folder / "file";
    fs::remove(path);
    if (c.existing) {
      std::ofstream(path) << "old";
      ::chmod(path.c_str(), *c.existing);
    }
    EXPECT_TRUE(replace_file(path, text, c.mode).done()) << c.what;
    EXPECT_EQ(read(path), "new") << c.what;
    EXPECT_EQ(mode(path), c.expected) << c.what;
    EXPECT_EQ(entries(), 1u) << c.what;
  }
}

TEST_F(FileReplace, FailuresLeaveTheOldFileAndNoTemporary) {
  const fs::path path = folder / "settings.json";
  std::ofstream(path) << "old contents";
  set_replace_file_fault_for_tests(std::size_t(4));
  EXPECT_EQ(replace_file(path, Bytes(100, 'x'), FileMode::exactly(0600)),
            WriteResult::failed(make_error_code(std::errc::io_error)));
  set_replace_file_fault_for_tests(std::nullopt);
  EXPECT_EQ(read(path), "old contents");
  EXPECT_EQ(entries(), 1u);

  EXPECT_FALSE(replace_file(folder / "missing/x", Bytes{1}, FileMode::keep_or(0644)).written());
  EXPECT_EQ(entries(), 1u);
}

// The temporary name is short and of one length, so a name at the file system's limit can be
// replaced as well as a short one.
TEST_F(FileReplace, NamesUpToTheLimitAreWritten) {
  for (const std::size_t length : {std::size_t(1), std::size_t(230), std::size_t(250), std::size_t(255)}) {
    const fs::path path = folder / std::string(length, 'k');
    std::ofstream(path) << "old";
    EXPECT_TRUE(replace_file(path, Bytes{'n', 'e', 'w'}, FileMode::keep_or(0644)).done()) << length;
    EXPECT_EQ(read(path), "new") << length;
    EXPECT_EQ(entries(), 1u) << length;
    fs::remove(path);
  }
}

std::vector<std::string> g_events;
void record(std::string_view what, const fs::path& path) {
  g_events.push_back(std::string(what) + " " + path.filename().string());
}

// The folder is flushed after the new entry, so a power cut cannot bring the old file back
// after the write was reported done; a caller writing several files may flush once itself.
TEST_F(FileReplace, TheFolderIsFlushedAfterTheRename) {
  g_events.clear();
  set_file_events_for_tests(&record);
  const std::string name = folder.filename().string();
  EXPECT_TRUE(replace_file(folder / "a", Bytes{1}, FileMode::keep_or(0644)).done());
  EXPECT_TRUE(create_file(folder / "b", Bytes{2}, 0644).done());
  EXPECT_TRUE(
      replace_file(folder / "c", Bytes{3}, FileMode::keep_or(0644), FolderSync::none).done());
  EXPECT_TRUE(create_file(folder / "d", Bytes{4}, 0644, FolderSync::none).done());
  EXPECT_FALSE(sync_folder(folder));
  EXPECT_EQ(g_events, (std::vector<std::string>{"rename a", "sync " + name, "create b",
                                                "sync " + name, "rename c", "create d",
                                                "sync " + name}));
}

// A new file never takes the place of one that is there, whatever it holds, and a refused
// write leaves nothing behind.
TEST_F(FileReplace, CreatingNeverReplaces) { expect_creating_never_replaces(); }

// Where neither a no-replace rename nor a hard link works, a new file is still written, still
// never over one that is there, and a failed write leaves nothing.
TEST_F(FileReplace, CreatingWithoutRenameOrLinkNeverReplaces) {
  set_no_rename_nor_link_for_tests(true);
  expect_creating_never_replaces();

  set_replace_file_fault_for_tests(std::size_t(4));
  EXPECT_EQ(create_file(folder / "snare-sound2-osc1.wav", Bytes(100, 'x'), 0644),
            WriteResult::failed(make_error_code(std::errc::io_error)));
  EXPECT_FALSE(fs::exists(folder / "snare-sound2-osc1.wav"));
  EXPECT_EQ(entries(), 2u);
}

// A folder that may be written but not read cannot be opened for its flush: the write that
// took place is reported done.
TEST_F(FileReplace, AFolderThatCannotBeOpenedForItsFlushCountsAsFlushed) {
  for (const int refused : {EACCES, EPERM}) {
    set_folder_open_fault_for_tests(refused);
    const fs::path path = folder / "settings.json";
    std::ofstream(path) << "old";
    EXPECT_TRUE(replace_file(path, Bytes{'n', 'e', 'w'}, FileMode::exactly(0600)).done())
        << refused;
    EXPECT_EQ(read(path), "new") << refused;
    EXPECT_TRUE(create_file(folder / "new.wav", Bytes{'w'}, 0644).done()) << refused;
    EXPECT_EQ(read(folder / "new.wav"), "w") << refused;
    EXPECT_FALSE(sync_folder(folder)) << refused;
    fs::remove(folder / "new.wav");
  }
  // Any other failure to open it is still one.
  set_folder_open_fault_for_tests(EIO);
  EXPECT_EQ(sync_folder(folder), std::errc::io_error);
}

// Once the new file has its name a failing flush of its folder no longer undoes the write: the
// caller learns that the file is in place, and why the flush failed.
int g_flush_error = 0;
void fail_flushes_once_in_place(std::string_view what, const fs::path&) {
  if (what == "rename" || what == "create") set_folder_open_fault_for_tests(g_flush_error);
}

TEST_F(FileReplace, AFlushFailingOnceTheFileIsInPlaceLeavesItWritten) {
  const fs::path path = folder / "kit.json";
  for (const int error : {EIO, EMFILE}) {
    const WriteResult unflushed = WriteResult::unflushed({error, std::generic_category()});
    std::ofstream(path) << "old";
    g_flush_error = error;
    set_file_events_for_tests(&fail_flushes_once_in_place);
    EXPECT_EQ(replace_file(path, Bytes{'n', 'e', 'w'}, FileMode::keep_or(0644)), unflushed);
    set_folder_open_fault_for_tests(std::nullopt);
    EXPECT_EQ(create_file(folder / "new.wav", Bytes{'w'}, 0644), unflushed);
    set_folder_open_fault_for_tests(std::nullopt);
    set_file_events_for_tests(nullptr);
    EXPECT_EQ(read(path), "new") << error;
    EXPECT_EQ(read(folder / "new.wav"), "w") << error;
    EXPECT_EQ(entries(), 2u) << error;
    fs::remove(folder / "new.wav");
  }
}

}  // namespace
}  // namespace varne
