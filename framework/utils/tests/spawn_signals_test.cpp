#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "framework/utils/program_output.h"
#include "framework/utils/testing/program_stand_in.h"
#include "framework/utils/url_opener.h"

// The program ignores SIGPIPE for itself; the programs it starts (a file dialog, the browser) get
// its default action back.

namespace varne {
namespace {

namespace fs = std::filesystem;

// Whether the "SigIgn:" line of /proc/<pid>/status in `status` marks SIGPIPE ignored.
bool pipe_ignored(const std::string& status) {
  const std::size_t at = status.find("SigIgn:");
  if (at == std::string::npos) return false;
  const unsigned long long mask = std::strtoull(status.c_str() + at + 7, nullptr, 16);
  return (mask >> (SIGPIPE - 1)) & 1u;
}

// The test process ignores SIGPIPE as the program does; a stand-in for each started program
// writes its own signal state.
class SpawnSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dobrix-spawn-signals-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override {
    signal(SIGPIPE, old_);
    fs::remove_all(dir_);
  }

  // The script line that writes the stand-in shell's own signal state to `where`.
  static std::string state_to(const std::string& where) {
    return "grep SigIgn /proc/$$/status " + where;
  }

  fs::path dir_;
  sighandler_t old_ = SIG_DFL;
};

TEST_F(SpawnSignals, StartedProgramsGetSigpipesDefaultAction) {
  // The check itself sees the test process's own ignored signal.
  std::ifstream own("/proc/self/status");
  ASSERT_TRUE(pipe_ignored({std::istreambuf_iterator<char>(own), {}}));
  {
    const testing::ProgramStandIn zenity(dir_, "zenity");
    zenity.script(state_to(""));
    const ProgramOutput run = capture_program({"zenity", "--file-selection"});
    ASSERT_FALSE(run.spawn_error);
    ASSERT_NE(run.out.find("SigIgn:"), std::string::npos) << run.out;
    EXPECT_FALSE(pipe_ignored(run.out)) << run.out;
  }
  {
    const testing::ProgramStandIn xdg_open(dir_, "xdg-open");
    const fs::path state = dir_ / "state";
    xdg_open.script(state_to("> '" + (dir_ / "partial").string() + "'; mv '" +
                             (dir_ / "partial").string() + "' '" + state.string() + "'"));
    XdgUrlOpener().open("https://x.example/");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(state) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(state);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    ASSERT_NE(text.find("SigIgn:"), std::string::npos) << text;
    EXPECT_FALSE(pipe_ignored(text)) << text;
  }
}

}  // namespace
}  // namespace varne
