/*
 * Checks how the user's preset folder list is read, changed and kept on disk, and how a preset
 * file gets its menu label. The list is one JSON file in the support folder; adding returns the
 * folder's index in it, and removing takes such an index. Text that does not parse is moved to
 * another name before a new list is written. Some tests inject faults through hooks that stay set
 * until they are cleared.
 */
#include "instrument/ui/library/preset_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/factory_sounds.h"
#include "framework/utils/replace_file.h"
#include "instrument/core/patch.h"
#include "instrument/ui/library/tests/temp_home.h"

namespace dobrix {
namespace {

namespace fs = std::filesystem;

class PresetFolders : public testing::TempHome {
 protected:
  fs::path list_file() const { return *support_dir() / "preset-folders.json"; }
  // Returns the canonical path because the list stores that form; a temporary directory reached
  // through a link would otherwise not compare equal.
  fs::path make_folder(const std::string& name) const {
    fs::create_directories(home / name);
    return fs::canonical(home / name);
  }
  // The folder list, and what reading it printed.
  std::pair<std::vector<fs::path>, std::string> read_list() const {
    ::testing::internal::CaptureStderr();
    // One read per capture: reading a bad file moves it aside, so a second read would find no file
    // and print nothing.
    std::vector<fs::path> list = folders::paths();
    return {list, ::testing::internal::GetCapturedStderr()};
  }
};

constexpr std::string_view kReadMessage = "dobrix: could not read ";

TEST_F(PresetFolders, ReadingTheList) {
  struct Case {
    std::string name;
    std::optional<std::string> text;
    std::vector<fs::path> want;
    bool message;
  };
  // A missing or blank file is an empty list without a message. The array form gives fields by
  // position, so the first inner array is the folders. A repeated key makes the whole text
  // unreadable; neither value wins.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, {}, false},
      {"white space", " \n\t \n", {}, false},
      {"empty object", "{}", {}, false},
      {"other keys ignored", R"({"folders":["/a"],"x":5})", {"/a"}, false},
      {"array form", R"([["/a"]])", {"/a"}, false},
      {"wrong type", R"({"folders":5})", {}, true},
      {"duplicate key", R"({"folders":["/a"],"folders":["/b"]})", {}, true},
      {"trailing text", R"({"folders":["/a"]} x)", {}, true},
      {"invalid UTF-8", "{\"folders\":[\"/a\xff\"]}", {}, true},
  };
  const fs::path kept = list_file().string() + ".unreadable";
  for (const Case& c : cases) {
    // Both names are cleared so that a copy kept by an earlier case cannot push this one to a
    // numbered name such as .unreadable-2.
    fs::remove(list_file());
    fs::remove(kept);
    if (c.text) write_file(list_file(), *c.text);
    auto [list, err] = read_list();
    EXPECT_EQ(list, c.want) << c.name;
    if (c.message) {
      // The unreadable file is kept aside, and named in one line.
      EXPECT_EQ(err, std::string(kReadMessage) + list_file().string() +
                         " (its text does not parse); kept it as " + kept.string() + "\n")
          << c.name;
      EXPECT_EQ(read_file(kept), *c.text) << c.name;
    } else {
      EXPECT_EQ(err, "") << c.name;
    }
  }
}

// Adding a folder after the list could not be read keeps the user's old list aside; when it
// cannot be kept aside, nothing is written over it.
TEST_F(PresetFolders, AnUnreadableListIsNeverWrittenOver) {
  const fs::path a = make_folder("a");
  const fs::path kept = list_file().string() + ".unreadable";
  const std::string broken = "{\"folders\": [\"/my/sounds\",]}";
  write_file(list_file(), broken);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(folders::add(a), std::optional<std::size_t>(0));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(kept), broken);
  EXPECT_EQ(folders::paths(), std::vector<fs::path>{a});

  // Every name to keep it under is taken.
  for (int n = 2; n < 1000; ++n) write_file(kept.string() + "-" + std::to_string(n), "");
  // The first half left .unreadable in place and the loop filled -2 to -999, so this broken list
  // has nowhere to go. Both add and remove must then give up without writing.
  write_file(list_file(), broken);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(folders::add(a), std::nullopt);
  folders::remove(0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(list_file()), broken);
}

TEST_F(PresetFolders, AddWritesTheListPrivatelyByRename) {
  const fs::path a = make_folder("a");
  ASSERT_EQ(folders::add(a), std::optional<std::size_t>(0));
  EXPECT_EQ(read_file(list_file()), "{\n  \"folders\": [\n    \"" + a.string() + "\"\n  ]\n}\n");
  struct stat st {};
  ASSERT_EQ(::stat(list_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string old = read_file(list_file());
  const fs::path link = home / "old-link";
  // The hard link tells two ways of writing apart: a rename gives the list a new inode and leaves
  // the old bytes under the link, while writing in place would change both.
  fs::create_hard_link(list_file(), link);
  const fs::path b = make_folder("b");
  EXPECT_EQ(folders::add(b), std::optional<std::size_t>(1));
  EXPECT_EQ(read_file(link), old);
  EXPECT_EQ(folders::paths(), (std::vector<fs::path>{a, b}));
  // The list must be the only entry in its folder, so a temporary file left behind by a write
  // would show here.
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(list_file().parent_path())) left.push_back(e.path());
  EXPECT_EQ(left, (std::vector<fs::path>{list_file()}));

  // A failed write is printed and leaves the old file whole.
  varne::set_replace_file_fault_for_tests(0);
  ::testing::internal::CaptureStderr();
  const std::optional<std::size_t> failed = folders::add(make_folder("c"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  varne::set_replace_file_fault_for_tests(std::nullopt);
  EXPECT_EQ(failed, std::nullopt);
  EXPECT_TRUE(err.starts_with("dobrix: could not save preset folders: ")) << err;
  EXPECT_EQ(folders::paths(), (std::vector<fs::path>{a, b}));

  // Removing past the end changes nothing; removing an entry moves the later ones up.
  const std::string before = read_file(list_file());
  folders::remove(5);
  EXPECT_EQ(read_file(list_file()), before);
  folders::remove(0);
  EXPECT_EQ(folders::paths(), (std::vector<fs::path>{b}));
  // Removing the last entry writes an empty array; the file itself stays.
  folders::remove(0);
  EXPECT_EQ(read_file(list_file()), "{\n  \"folders\": []\n}\n");
}

// Flushes of folders fail with EIO once a file has been renamed into place.
void fail_flushes_after_a_rename(std::string_view what, const fs::path&) {
  // Set from inside the rename event, so the steps before the rename run normally and only folder
  // opens after it fail.
  if (what == "rename") varne::set_folder_open_fault_for_tests(EIO);
}

// A list renamed into place whose folder cannot be flushed after is written: the folder is
// listed, and the message says the list was saved.
TEST_F(PresetFolders, AListInPlaceWhoseFolderCannotBeFlushedIsSaved) {
  const fs::path a = make_folder("a");
  varne::set_file_events_for_tests(&fail_flushes_after_a_rename);
  ::testing::internal::CaptureStderr();
  const std::optional<std::size_t> added = folders::add(a);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Both hooks are cleared before the list is read back, since they would act on later file work
  // too.
  varne::set_file_events_for_tests(nullptr);
  varne::set_folder_open_fault_for_tests(std::nullopt);
  EXPECT_EQ(added, std::optional<std::size_t>(0));
  EXPECT_EQ(folders::paths(), std::vector<fs::path>{a});
  EXPECT_EQ(err,
            "dobrix: saved preset folders, but could not flush its folder: "
            "Input/output error\n");
}

TEST_F(PresetFolders, AddingAFolderAnotherWayLeavesTheFileAlone) {
  const fs::path a = make_folder("a");
  ASSERT_EQ(folders::add(a), std::optional<std::size_t>(0));
  fs::create_directory_symlink(a, home / "via-link");
  const std::string bytes = read_file(list_file());
  // Comparing the time as well catches a rewrite with identical bytes.
  const fs::file_time_type mtime = fs::last_write_time(list_file());
  EXPECT_EQ(folders::add(home / "via-link"), std::optional<std::size_t>(0));
  EXPECT_EQ(folders::add(home / "a" / "." / ""), std::optional<std::size_t>(0));
  EXPECT_EQ(read_file(list_file()), bytes);
  EXPECT_EQ(fs::last_write_time(list_file()), mtime);
}

TEST_F(PresetFolders, LoadLabel) {
  const fs::path dir = make_folder("sounds");
  const std::string sound = std::string(presets::FACTORY_SOUNDS[0].text);
  const std::string kit = Patch::to_json(Patch::initial());
  struct Case {
    std::string file;
    std::string text;
    std::optional<std::string> want;
  };
  // The label is the file name without its extension, a trailing -dbz and outer spaces, or "sound"
  // if nothing is left. The extension matches in either case but -dbz only in lower case. A -dbk
  // name is refused in either case, even around a valid sound, and kit text gets no label under a
  // plain name.
  const std::vector<Case> cases = {
      {"kick-dbz.json", sound, "kick"},
      {"kick-DBZ.json", sound, "kick-DBZ"},
      {"hat.JSON", sound, "hat"},
      {"-dbz.json", sound, "sound"},
      {"  pad  .json", sound, "pad"},
      {"snare-dbk.json", sound, std::nullopt},
      {"SNARE-DBK.JSON", sound, std::nullopt},
      {"notes.txt", sound, std::nullopt},
      {"kit.json", kit, std::nullopt},
      {"broken.json", "{", std::nullopt},
  };
  for (const Case& c : cases) {
    write_file(dir / c.file, c.text);
    EXPECT_EQ(folders::load_label(dir / c.file), c.want) << c.file;
  }
  EXPECT_EQ(folders::load_label(dir / "missing.json"), std::nullopt);
  // A FIFO would block a plain read until a writer came: it is refused at once.
  ASSERT_EQ(::mkfifo((dir / "pad.json").c_str(), 0600), 0);
  // The name would pass, so it is the file type that gets it refused.
  EXPECT_EQ(folders::load_label(dir / "pad.json"), std::nullopt);
}

}  // namespace
}  // namespace dobrix
