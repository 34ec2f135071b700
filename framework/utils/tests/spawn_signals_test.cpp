#include <gtest/gtest.h>
#include <pthread.h>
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
// its default action back, and block no signal whatever the thread that starts them blocks.

namespace varne {
namespace {

namespace fs = std::filesystem;

// The signal set of a "SigIgn:" or "SigBlk:" line (`field`) of /proc/<pid>/status in `status`.
unsigned long long signal_set(const std::string& status, const std::string& field) {
  const std::size_t at = status.find(field);
  if (at == std::string::npos) return 0;
  return std::strtoull(status.c_str() + at + field.size(), nullptr, 16);
}

bool pipe_ignored(const std::string& status) {
  return (signal_set(status, "SigIgn:") >> (SIGPIPE - 1)) & 1u;
}

std::string file_text(const char* path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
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

  // A stand-in that writes the signal state it was started with to `where`: bash passes it on
  // to grep (dash would unblock every signal first).
  static void script_state(const testing::ProgramStandIn& stand_in, const std::string& where) {
    stand_in.script("grep -E 'SigIgn|SigBlk' /proc/self/status " + where, "/bin/bash");
  }

  // Each kind of started program, through the stand-in that answers with its signal state.
  std::string file_dialog_state() const {
    const testing::ProgramStandIn zenity(dir_, "zenity");
    script_state(zenity, "");
    const ProgramOutput run = capture_program({"zenity", "--file-selection"});
    EXPECT_FALSE(run.spawn_error);
    return run.out;
  }
  std::string url_opener_state() const {
    const testing::ProgramStandIn xdg_open(dir_, "xdg-open");
    const fs::path state = dir_ / "state";
    script_state(xdg_open, "> '" + (dir_ / "partial").string() + "'; mv '" +
                               (dir_ / "partial").string() + "' '" + state.string() + "'");
    XdgUrlOpener().open("https://x.example/");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(state) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return file_text(state.c_str());
  }

  struct Kind {
    const char* name;
    std::string (SpawnSignals::*state)() const;
  };
  static constexpr Kind kKinds[] = {
      {"the file dialog", &SpawnSignals::file_dialog_state},
      {"the URL opener", &SpawnSignals::url_opener_state},
  };

  fs::path dir_;
  sighandler_t old_ = SIG_DFL;
};

TEST_F(SpawnSignals, StartedProgramsGetSigpipesDefaultAction) {
  // The check itself sees the test process's own ignored signal.
  ASSERT_TRUE(pipe_ignored(file_text("/proc/self/status")));
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string state = (this->*kind.state)();
    ASSERT_NE(state.find("SigIgn:"), std::string::npos) << state;
    EXPECT_FALSE(pipe_ignored(state)) << state;
  }
}

// libjack blocks SIGPIPE on the thread that sets up its globals, and a started program would
// inherit the mask of the thread that starts it.
TEST_F(SpawnSignals, StartedProgramsBlockNoSignal) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    std::string state;
    std::thread([&] {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &pipe, nullptr), 0);
      ASSERT_NE(signal_set(file_text("/proc/thread-self/status"), "SigBlk:"), 0u);
      state = (this->*kind.state)();
    }).join();
    ASSERT_NE(state.find("SigBlk:"), std::string::npos) << state;
    EXPECT_EQ(signal_set(state, "SigBlk:"), 0u) << state;
  }
}

}  // namespace
}  // namespace varne
