/*
 * Checks the file dialogs by running a small shell script named zenity in place of the real
 * program. The script records the arguments it was given and prints a chosen path, so a test sees
 * both what was sent and how the answer is read. PATH and the working folder belong to the whole
 * process, so the fixture changes them for each test and puts them back afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "instrument/ui/files/dialogs.h"
#include "instrument/ui/library/tests/temp_home.h"

namespace dobrix {
namespace {

using files::DialogAsk;

// A folder put first on PATH, holding the stand-in `zenity` (or nothing), and the working folder
// during the test, so that anything a shell ran would leave its files here.
class ZenityDialogs : public dobrix::testing::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    bin = home / "bin";
    std::filesystem::create_directories(bin);
    const char* path = getenv("PATH");
    // Copied before setenv, which may invalidate the pointer from getenv.
    old_path = path ? path : "";
    setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(home);
  }
  void TearDown() override {
    // Leaves the temporary home before the base class tears it down.
    std::filesystem::current_path(old_cwd);
    setenv("PATH", old_path.c_str(), 1);
    TempHome::TearDown();
  }

  // A `zenity` that writes its arguments, each ended by a NUL byte, to args, then prints
  // `printed` and exits with `status`.
  void stand_in(const std::string& printed, int status) {
    const auto script = bin / "zenity";
    // The stream is a temporary, closed at the end of this statement, so the script is complete
    // before it runs; Linux refuses to execute a file still open for writing. The printed text
    // sits inside single quotes and must not contain one itself.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << (home / "args").string()
                          << "'\nprintf '%s' '" << printed << "'\nexit " << status << "\n";
    chmod(script.c_str(), 0755);
  }

  // Splitting at NUL keeps an argument with a line break in one piece. Each run overwrites args,
  // so this shows the latest call.
  std::vector<std::string> received() const {
    std::ifstream in(home / "args", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
  }

  std::filesystem::path bin;
  std::string old_path;
  std::filesystem::path old_cwd;
};

TEST_F(ZenityDialogs, ArgumentVectorsFollowTheDialogs) {
  const DialogAsk open{"load kit", "dobrix kit", {"json"}, std::nullopt, ""};
  const DialogAsk locate{"locate WAV: kick.wav", "WAV audio", {"wav"}, "/tmp/samples", ""};
  const DialogAsk save{"save kit", "dobrix kit", {"json"}, std::nullopt, "new-kit-dbk.json"};
  const DialogAsk folder{"add custom folder", "", {}, std::nullopt, ""};
  using Args = std::vector<std::string>;
  // Each letter of the extension becomes a pair such as [jJ], so the filter matches KIT.JSON as
  // well as kit.json.
  EXPECT_EQ(files::zenity_open_arguments(open),
            (Args{"--file-selection", "--title=load kit",
                  "--file-filter=dobrix kit | *.[jJ][sS][oO][nN]"}));
  // The start folder gains a trailing slash, which marks it as a folder rather than a file to
  // preselect.
  EXPECT_EQ(files::zenity_open_arguments(locate),
            (Args{"--file-selection", "--title=locate WAV: kick.wav",
                  "--file-filter=WAV audio | *.[wW][aA][vV]", "--filename=/tmp/samples/"}));
  EXPECT_EQ(files::zenity_save_dialog_arguments(save),
            (Args{"--file-selection", "--save", "--confirm-overwrite", "--title=save kit",
                  "--filename=new-kit-dbk.json",
                  "--file-filter=dobrix kit | *.[jJ][sS][oO][nN]"}));
  EXPECT_EQ(files::zenity_folder_arguments(folder),
            (Args{"--file-selection", "--title=add custom folder", "--directory"}));
}

// The program keeps a typed name as it is; the answer ends in the filter's extension, which a
// name typed in upper case already has.
TEST_F(ZenityDialogs, SavedNamesEndInTheExtensionInAnyCase) {
  struct Case {
    const char* extension;
    std::string printed;
    std::filesystem::path expected;
  };
  // A different extension is kept and added to: kick.wav saved as json becomes kick.wav.json. The
  // line break after the printed path is not part of the answer.
  const std::vector<Case> cases = {
      {"json", "/k/My Kit", "/k/My Kit.json"},
      {"json", "/k/KIT.JSON", "/k/KIT.JSON"},
      {"json", "/k/kit.Json", "/k/kit.Json"},
      {"json", "/k/kick.wav", "/k/kick.wav.json"},
      {"wav", "/k/Loop.Wav", "/k/Loop.Wav"},
      {"wav", "/k/KICK", "/k/KICK.wav"},
  };
  files::ZenityDialogs dialogs;
  for (const Case& c : cases) {
    stand_in(c.printed + "\n", 0);
    EXPECT_EQ(dialogs.save({"save", "files", {c.extension}, std::nullopt, "x"}), c.expected)
        << c.printed;
  }

  // A file of the fuller name is there: the dialog asks again with it, to confirm replacing it.
  std::ofstream(home / "Kick.json") << "{}";
  const auto script = bin / "zenity";
  // The fifth argument of a save is --filename. On the first call it holds x, so the script prints
  // the path of Kick; that becomes Kick.json, which exists, and the second call gets it as
  // --filename and exits with 1, a cancel.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << (home / "args").string()
                        << "'\ncase \"$5\" in *Kick.json) exit 1;; esac\nprintf '%s' '"
                        << (home / "Kick").string() << "'\n";
  chmod(script.c_str(), 0755);
  EXPECT_EQ(dialogs.save({"save kit", "dobrix kit", {"json"}, std::nullopt, "x"}), std::nullopt);
  // Index 4 is the script's $5, taken from the second call.
  EXPECT_EQ(received().at(4), "--filename=" + (home / "Kick.json").string());
}

TEST_F(ZenityDialogs, PrintedPathIsTheAnswerAndTitlesReachTheProgramAsOneArgument) {
  stand_in("/chosen/kit.json\n", 0);
  // A shell would run the $(...) part and leave a file named pwned; the quotes and the line break
  // would split or garble the title if it were pasted into a command line.
  const std::string title = "load $(touch pwned) 'q' \"d\"\nline";
  files::ZenityDialogs dialogs;
  EXPECT_EQ(dialogs.open({title, "dobrix kit", {"json"}, std::nullopt, ""}),
            std::filesystem::path("/chosen/kit.json"));
  const std::vector<std::string> args = received();
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[1], "--title=" + title);
  EXPECT_FALSE(std::filesystem::exists(home / "pwned"));
  EXPECT_FALSE(std::filesystem::exists(old_cwd / "pwned"));

  // Status 1 is the user's cancel, so it gives no answer and prints no message.
  stand_in("", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(dialogs.folder({"add custom folder", "", {}, std::nullopt, ""}), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ZenityDialogs, WithoutAWorkingProgramEveryDialogIsACancelWithOneLine) {
  files::ZenityDialogs dialogs;
  setenv("PATH", bin.string().c_str(), 1);  // no zenity anywhere
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(dialogs.save({"save kit", "dobrix kit", {"json"}, std::nullopt, "k.json"}),
            std::nullopt);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("dobrix: no file dialog available: ")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);

  // Any path printed along with status 5 is ignored: this counts as a failed program, not a
  // cancel, and so earns its one line on stderr.
  stand_in("/x\n", 5);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(dialogs.open({"load kit", "dobrix kit", {"json"}, std::nullopt, ""}), std::nullopt);
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
}  // namespace dobrix
