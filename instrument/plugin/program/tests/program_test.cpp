#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "instrument/plugin/program/tests/spawned.h"

// The dobrix program (its test build) as a user starts it. Every run gets a temporary home, which
// holds its settings too, and a JACK server name that no server answers, so nothing here depends
// on the machine's audio or on the account's settings.

namespace dobrix::testing {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool has_sound_card() {
  const std::string cards = read_file("/proc/asound/cards");
  return !cards.empty() && cards.find("no soundcards") == std::string::npos;
}

// Kept from the optimiser: g++ 12 at -O3 warns falsely (array bounds) on a long literal copied
// into a string inline.
[[gnu::noipa]] std::string string_of(const char* text) { return text; }

class DobrixProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() /
            ("dobrix-program-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(home_); }

  Finished run(std::vector<std::string> args) const {
    args.insert(args.begin(), string_of(DOBRIX_E2E));
    return run_program(args, {{"HOME", home_.string()},
                              {"DOBRIX_E2E_HOME", home_.string()},
                              {"JACK_DEFAULT_SERVER", "dobrix-none-" + std::to_string(getpid())}});
  }

  fs::path home_;
};

TEST_F(DobrixProgram, HelpPrintsTheUsageAndExitsZero) {
  const std::string golden = read_file(USAGE_GOLDEN);
  ASSERT_FALSE(golden.empty());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--help", "--bogus"}}) {
    const Finished finished = run(args);
    EXPECT_TRUE(WIFEXITED(finished.status) && WEXITSTATUS(finished.status) == 0)
        << ::testing::PrintToString(args) << " status " << finished.status;
    EXPECT_EQ(finished.out, golden) << ::testing::PrintToString(args);
    EXPECT_EQ(finished.err, "") << ::testing::PrintToString(args);
  }
}

// Exit statuses and the exact streams of the modes that need no audio server, and of a headless
// run that finds no output.
TEST_F(DobrixProgram, ModesPrintTheirLinesAndExitWithTheirStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::string user_root = (home_ / "Library/Audio/Presets/varne/Ostrel/Dobrix").string();
  const std::vector<Case> cases = {
      {{"--buffer", "abc"},
       2,
       "",
       "Error: --buffer: failed to parse 'abc': invalid digit found in string\n"
       "Run with --help for usage.\n"},
      {{"--list-bus-layouts"}, 0, "0: 0 in / 2 out\n", ""},
      {{"--list-bus-layouts", "--headless"}, 0, "0: 0 in / 2 out\n", ""},
      {{"--list-presets", "--headless"},
       0,
       "",
       "no presets for Dobrix\n(user presets would live in " + user_root + ")\n"},
  };
  for (const Case& c : cases) {
    const Finished finished = run(c.args);
    EXPECT_TRUE(WIFEXITED(finished.status) && WEXITSTATUS(finished.status) == c.status)
        << ::testing::PrintToString(c.args) << " status " << finished.status;
    EXPECT_EQ(finished.out, c.out) << ::testing::PrintToString(c.args);
    EXPECT_EQ(finished.err, c.err) << ::testing::PrintToString(c.args);
  }
}

TEST_F(DobrixProgram, HeadlessWithoutAnyOutputExitsOne) {
  if (has_sound_card()) GTEST_SKIP() << "this machine has an ALSA sound card";
  const Finished finished = run({"--headless"});
  EXPECT_TRUE(WIFEXITED(finished.status) && WEXITSTATUS(finished.status) == 1)
      << "status " << finished.status;
  EXPECT_EQ(finished.out, "");
  EXPECT_EQ(finished.err,
            "Error: no default audio output device. Plug in or enable an output, then retry.\n");
}

}  // namespace
}  // namespace dobrix::testing
