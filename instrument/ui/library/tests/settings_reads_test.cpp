// The two folder lists of the support folder under read errors that pass, files that are bad,
// and earlier kept copies: a good list is never set aside or written over because it could not
// be read for a moment.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/utils/regular_file.h"
#include "instrument/ui/library/kit_store.h"
#include "instrument/ui/library/preset_folders.h"
#include "instrument/ui/library/tests/temp_home.h"

namespace dobrix {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// One of the two lists, seen through its own reader and writers.
struct ListFile {
  std::string name;
  fs::path file;
  std::function<Paths()> read;
  std::function<void(const fs::path&)> add;
  std::function<void()> remove_first;
  std::string good_text;  // a list naming /first
  // The line a read error prints.
  std::function<std::string(const std::string& reason)> line;
};

// Descriptors run out for real: the limit is lowered and every free one taken until `mend`.
class NoDescriptors {
 public:
  void take() {
    ::getrlimit(RLIMIT_NOFILE, &old_);
    rlimit low = old_;
    low.rlim_cur = 64;
    ::setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = ::dup(0)) >= 0;) held_.push_back(fd);
  }
  void mend() {
    for (const int fd : held_) ::close(fd);
    held_.clear();
    ::setrlimit(RLIMIT_NOFILE, &old_);
  }

 private:
  rlimit old_{};
  std::vector<int> held_;
};

class SettingsReads : public testing::TempHome {
 protected:
  std::vector<ListFile> lists() const {
    const fs::path dir = *support_dir();
    return {
        {"kit folders", dir / "kit-folders.json", [] { return kits::load_store().folders; },
         [](const fs::path& f) { kits::add(f); }, [] { kits::remove(0); },
         R"({"folders":["/first"],"banks":{"basics":0,"demo":1,"/first":2}})",
         [dir](const std::string& reason) {
           return "dobrix: could not read " + (dir / "kit-folders.json").string() + " (" + reason +
                  "); left it as it is\n";
         }},
        {"preset folders", dir / "preset-folders.json", [] { return folders::paths(); },
         [](const fs::path& f) { folders::add(f); }, [] { folders::remove(0); },
         R"({"folders":["/first"]})",
         [](const std::string& reason) {
           return "dobrix: could not read preset folders: " + reason + "\n";
         }},
    };
  }

  // What lies in the support folder, name and bytes.
  std::vector<std::pair<std::string, std::string>> folder_state() const {
    std::vector<std::pair<std::string, std::string>> state;
    for (const auto& e : fs::directory_iterator(*support_dir())) {
      state.emplace_back(e.path().filename().string(),
                         e.is_regular_file() ? read_file(e.path()) : std::string("(folder)"));
    }
    std::sort(state.begin(), state.end());
    return state;
  }
};

// Opening or reading fails: the file stays as it is, the list last read stands in, nothing is
// written (a folder added meanwhile is not added), and one line is printed for the file's state.
TEST_F(SettingsReads, AnErrorReadingLeavesTheFileAndItsList) {
  struct Fault {
    std::string name;
    std::function<void()> on, off;
    std::string reason;
  };
  NoDescriptors descriptors;
  const std::vector<Fault> faults = {
      {"out of file descriptors", [&] { descriptors.take(); }, [&] { descriptors.mend(); },
       "Too many open files"},
      {"no permission", [] { varne::set_open_fault_for_tests(EACCES); },
       [] { varne::set_open_fault_for_tests(std::nullopt); }, "Permission denied"},
      {"input/output error", [] { varne::set_open_fault_for_tests(EIO); },
       [] { varne::set_open_fault_for_tests(std::nullopt); }, "Input/output error"},
      {"out of memory", [] { varne::set_open_fault_for_tests(ENOMEM); },
       [] { varne::set_open_fault_for_tests(std::nullopt); }, "Cannot allocate memory"},
  };
  const fs::path added = home / "added";
  fs::create_directories(added);
  for (const ListFile& list : lists()) {
    for (const Fault& fault : faults) {
      const std::string what = list.name + ", " + fault.name;
      fs::remove_all(*support_dir());
      write_file(list.file, list.good_text);
      ASSERT_EQ(list.read(), Paths{"/first"}) << what;
      const auto before = folder_state();

      ::testing::internal::CaptureStderr();
      fault.on();
      const Paths first = list.read();
      const Paths again = list.read();
      list.add(added);
      list.remove_first();
      fault.off();
      const std::string err = ::testing::internal::GetCapturedStderr();
      const auto during = folder_state();

      EXPECT_EQ(first, Paths{"/first"}) << what;
      EXPECT_EQ(again, Paths{"/first"}) << what;
      EXPECT_EQ(during, before) << what;
      EXPECT_EQ(err, list.line(fault.reason)) << what;
      // Once it reads again, it is written again.
      list.add(added);
      EXPECT_EQ(list.read(), (Paths{"/first", fs::canonical(added)})) << what;
    }
  }
}

// A new state of a file that still cannot be read is named again; the same state is not.
TEST_F(SettingsReads, OneLinePerStateOfTheFile) {
  for (const ListFile& list : lists()) {
    fs::remove_all(*support_dir());
    write_file(list.file, list.good_text);
    varne::set_open_fault_for_tests(EIO);
    ::testing::internal::CaptureStderr();
    for (int frame = 0; frame < 5; ++frame) list.read();
    write_file(list.file, list.good_text + " ");
    for (int frame = 0; frame < 5; ++frame) list.read();
    const std::string err = ::testing::internal::GetCapturedStderr();
    varne::set_open_fault_for_tests(std::nullopt);
    EXPECT_EQ(err, list.line("Input/output error") + list.line("Input/output error")) << list.name;
  }
}

// Only a file whose bytes are bad is moved aside, under a name no kept file has.
TEST_F(SettingsReads, BadFilesAreKeptUnderAFreeName) {
  struct Case {
    std::string name;
    std::optional<std::string> earlier;  // a kept copy from before
    std::function<void(const fs::path&)> make;
    std::string kept_as;
  };
  const std::vector<Case> cases = {
      {"bad text", std::nullopt, [](const fs::path& f) { write_file(f, "{\"folders\": [\"/a\",]}"); },
       ".unreadable"},
      {"too large", std::nullopt,
       [](const fs::path& f) {
         write_file(f, "");
         fs::resize_file(f, varne::kSettingsFileLimit + 1);
       },
       ".unreadable"},
      {"not a regular file", std::nullopt, [](const fs::path& f) { fs::create_directories(f / "x"); },
       ".unreadable"},
      {"a copy kept before", "older", [](const fs::path& f) { write_file(f, "[,]"); },
       ".unreadable-2"},
  };
  for (const ListFile& list : lists()) {
    for (const Case& c : cases) {
      const std::string what = list.name + ", " + c.name;
      fs::remove_all(*support_dir());
      fs::create_directories(*support_dir());
      const fs::path kept = list.file.string() + ".unreadable";
      if (c.earlier) write_file(kept, *c.earlier);
      c.make(list.file);
      const bool folder = fs::is_directory(list.file);
      const std::uintmax_t size = folder ? 0 : fs::file_size(list.file);
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(list.read(), Paths{}) << what;
      ::testing::internal::GetCapturedStderr();
      const fs::path moved = list.file.string() + c.kept_as;
      EXPECT_EQ(fs::is_directory(moved), folder) << what;
      if (!folder) {
        EXPECT_EQ(fs::file_size(moved), size) << what;
      }
      if (c.earlier) {
        EXPECT_EQ(read_file(kept), *c.earlier) << what;
      }
    }
  }
}

// A list file that is a link to nothing can never be read: the link is kept aside as it is and
// the list starts anew, so folders can be added again. A link to a file is read through.
TEST_F(SettingsReads, ALinkToNothingIsKeptAsideAndTheListStartsAnew) {
  const fs::path added = home / "added";
  fs::create_directories(added);
  for (const ListFile& list : lists()) {
    SCOPED_TRACE(list.name);
    fs::remove_all(*support_dir());
    fs::create_directories(*support_dir());
    const fs::path target = home / "moved-away.json";
    fs::create_symlink(target, list.file);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(list.read(), Paths{});
    const std::string err = ::testing::internal::GetCapturedStderr();
    const fs::path kept = list.file.string() + ".unreadable";
    EXPECT_NE(err.find("kept it as " + kept.string()), std::string::npos) << err;
    ASSERT_TRUE(fs::is_symlink(kept));
    EXPECT_EQ(fs::read_symlink(kept), target);

    list.add(added);
    EXPECT_EQ(list.read(), Paths{fs::canonical(added)});
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(list.file)));

    // A link to a readable list is read through and stays a link.
    fs::remove(list.file);
    write_file(target, list.good_text);
    fs::create_symlink(target, list.file);
    EXPECT_EQ(list.read(), Paths{"/first"});
    EXPECT_TRUE(fs::is_symlink(list.file));
    fs::remove(target);
  }
}

}  // namespace
}  // namespace dobrix
