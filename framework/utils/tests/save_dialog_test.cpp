/*
 * Drives ZenitySaveDialog against a shell script named zenity, so no window opens. Each test first
 * writes the script's behaviour, then calls ask_save, and compares the returned path and, in some
 * tests, the arguments the script was started with. Together they cover how a request becomes
 * arguments, how the printed answer becomes a path, when the dialog is shown a second time, and
 * which outcomes count as cancel.
 */
#include "framework/utils/save_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "framework/utils/testing/program_stand_in.h"

namespace varne {
namespace {

namespace fs = std::filesystem;

// A folder holding a stand-in `zenity` script, put first on PATH while the fixture lives.
class SaveDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep tests apart, even when they run at the same
    // time.
    dir_ = fs::temp_directory_path() /
           ("dobrix-save-dialog-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    zenity_.emplace(dir_, "zenity");
  }
  void TearDown() override {
    zenity_.reset();
    fs::remove_all(dir_);
  }

  void script(const std::string& body) { zenity_->script(body); }
  std::vector<std::string> recorded_args() { return zenity_->recorded_args(); }

  fs::path dir_;
  std::optional<testing::ProgramStandIn> zenity_;
};

SaveRequest preset_request(std::string title, std::optional<fs::path> folder) {
  return {std::move(title), "varne preset", "varnepreset", "Preset.varnepreset", std::move(folder)};
}

TEST_F(SaveDialog, ReturnsThePrintedPathWithArgumentsAsGiven) {
  script("printf '/home/u/My Kit.varnepreset\\n'; exit 0");
  ZenitySaveDialog dialog;
  // The folder and the suggested name are joined into one --filename argument, and the line break
  // that the script prints after the path is not part of the answer.
  EXPECT_EQ(dialog.ask_save(preset_request("Save preset for Dobrix", fs::path("/home/u/presets"))),
            fs::path("/home/u/My Kit.varnepreset"));
  EXPECT_EQ(recorded_args(),
            (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                      "--title=Save preset for Dobrix",
                                      "--filename=/home/u/presets/Preset.varnepreset",
                                      "--file-filter=varne preset | *.varnepreset"}));
}

// A native save panel adds the filter's extension to a typed name; the answer gets it the same
// way, and a name that has it already is kept.
TEST_F(SaveDialog, TheAnswerEndsInTheFiltersExtension) {
  struct Case {
    std::string printed;
    fs::path expected;
  };
  // Only the exact extension at the end of the file name counts: "Kick.wav" keeps its ending and
  // gains another, and the same text in a folder's name does not count.
  const std::vector<Case> cases = {
      {"/home/u/MyKick", "/home/u/MyKick.varnepreset"},
      {"/home/u/A.varnepreset", "/home/u/A.varnepreset"},
      {"/home/u/Kick.wav", "/home/u/Kick.wav.varnepreset"},
      {"/home/u.varnepreset/Kick", "/home/u.varnepreset/Kick.varnepreset"},
  };
  for (const Case& c : cases) {
    script("printf '%s\\n' '" + c.printed + "'; exit 0");
    ZenitySaveDialog dialog;
    EXPECT_EQ(dialog.ask_save(preset_request("t", std::nullopt)), c.expected) << c.printed;
  }
}

// The program confirmed "Kick" only; an existing "Kick.varnepreset" is offered again by its whole
// name, and replaced only once that is chosen (and so confirmed).
TEST_F(SaveDialog, AnExistingFileOfTheFullerNameIsAskedAgain) {
  const fs::path taken = dir_ / "Kick.varnepreset";
  std::ofstream(taken) << "old";
  // "$5" is the --filename argument. The first run gets "Preset.varnepreset" and answers "Kick";
  // the fuller name exists, so a second run is given that path and answers with it.
  script("case \"$5\" in *Kick.varnepreset) printf '%s\\n' '" + taken.string() +
         "';; *) printf '%s\\n' '" + (dir_ / "Kick").string() + "';; esac; exit 0");
  ZenitySaveDialog dialog;
  EXPECT_EQ(dialog.ask_save(preset_request("t", std::nullopt)), taken);
  EXPECT_EQ(recorded_args().at(4), "--filename=" + taken.string());

  // Now the second run is cancelled, which cancels the whole request: neither "Kick" nor the
  // existing file is returned.
  script("case \"$5\" in *Kick.varnepreset) exit 1;; *) printf '%s\\n' '" +
         (dir_ / "Kick").string() + "';; esac; exit 0");
  EXPECT_EQ(dialog.ask_save(preset_request("t", std::nullopt)), std::nullopt);
}

TEST_F(SaveDialog, AnythingButSuccessIsCancel) {
  struct Case {
    const char* what;
    const char* body;
  };
  // The exit status decides before the output does: the error exit prints a usable path and still
  // counts as cancel. Success with no output is cancel too.
  const std::vector<Case> cases = {
      {"cancel button", "exit 1"},
      {"error exit", "printf '/tmp/x.varnepreset\\n'; exit 5"},
      {"killed", "kill -9 $$"},
      {"nothing printed", "exit 0"},
  };
  for (const Case& c : cases) {
    script(c.body);
    ZenitySaveDialog dialog;
    EXPECT_EQ(dialog.ask_save(preset_request("t", std::nullopt)), std::nullopt) << c.what;
  }
  // Without a folder the suggested name is passed bare. The arguments are those of the last case's
  // run.
  EXPECT_EQ(recorded_args().at(4), "--filename=Preset.varnepreset");
}

TEST_F(SaveDialog, MissingProgramIsCancel) {
  setenv("PATH", dir_.c_str(), 1);  // an empty folder: no zenity anywhere
  ZenitySaveDialog dialog;
  EXPECT_EQ(dialog.ask_save(preset_request("t", std::nullopt)), std::nullopt);
}

TEST_F(SaveDialog, TitleIsOneArgumentAndNeverRunByAShell) {
  script("exit 1");
  // A shell would expand both touch commands, and splitting at spaces or at the line break would
  // change the argument count. The title must arrive unchanged as the fourth of six arguments.
  const std::string title = "Save \"it's\" $(touch x) `touch y`\nsecond line";
  ZenitySaveDialog dialog;
  EXPECT_EQ(dialog.ask_save(preset_request(title, std::nullopt)), std::nullopt);
  const std::vector<std::string> args = recorded_args();
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[3], "--title=" + title);
  // A relative touch would create its file in the working directory, so that is looked at as well
  // as the test's folder.
  EXPECT_FALSE(fs::exists("x"));
  EXPECT_FALSE(fs::exists("y"));
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

}  // namespace
}  // namespace varne
