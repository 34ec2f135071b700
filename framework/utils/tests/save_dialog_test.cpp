#include "framework/utils/save_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace varne {
namespace {

namespace fs = std::filesystem;

// A folder holding a stand-in `zenity` script, put first on PATH while the fixture lives.
class SaveDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("dobrix-save-dialog-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const char* path = getenv("PATH");
    old_path_ = path ? path : "";
    setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }

  // The script records its arguments, one per NUL-terminated record, then runs `body`.
  void script(const std::string& body) {
    const fs::path file = dir_ / "zenity";
    std::ofstream(file) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '"
                        << (dir_ / "args").string() << "'\n"
                        << body << '\n';
    fs::permissions(file, fs::perms::owner_all);
  }

  std::vector<std::string> recorded_args() {
    std::ifstream in(dir_ / "args", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    return args;
  }

  fs::path dir_;
  std::string old_path_;
};

SaveRequest preset_request(std::string title, std::optional<fs::path> folder) {
  return {std::move(title), "varne preset", "varnepreset", "Preset.varnepreset", std::move(folder)};
}

TEST_F(SaveDialog, ReturnsThePrintedPathWithArgumentsAsGiven) {
  script("printf '/home/u/My Kit.varnepreset\\n'; exit 0");
  ZenitySaveDialog dialog;
  EXPECT_EQ(dialog.ask_save(preset_request("Save preset for Dobrix", fs::path("/home/u/presets"))),
            fs::path("/home/u/My Kit.varnepreset"));
  EXPECT_EQ(recorded_args(),
            (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                      "--title=Save preset for Dobrix",
                                      "--filename=/home/u/presets/Preset.varnepreset",
                                      "--file-filter=varne preset | *.varnepreset"}));
}

TEST_F(SaveDialog, AnythingButSuccessIsCancel) {
  struct Case {
    const char* what;
    const char* body;
  };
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
  EXPECT_EQ(recorded_args().at(4), "--filename=Preset.varnepreset");
}

TEST_F(SaveDialog, MissingProgramIsCancel) {
  setenv("PATH", dir_.c_str(), 1);  // an empty folder: no zenity anywhere
  ZenitySaveDialog dialog;
  EXPECT_EQ(dialog.ask_save(preset_request("t", std::nullopt)), std::nullopt);
}

TEST_F(SaveDialog, TitleIsOneArgumentAndNeverRunByAShell) {
  script("exit 1");
  const std::string title = "Save \"it's\" $(touch x) `touch y`\nsecond line";
  ZenitySaveDialog dialog;
  EXPECT_EQ(dialog.ask_save(preset_request(title, std::nullopt)), std::nullopt);
  const std::vector<std::string> args = recorded_args();
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[3], "--title=" + title);
  EXPECT_FALSE(fs::exists("x"));
  EXPECT_FALSE(fs::exists("y"));
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

}  // namespace
}  // namespace varne
