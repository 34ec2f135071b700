#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/standalone/jack_lister.h"
#include "framework/standalone/tests/jack/own_jack_server.h"
#include "instrument/plugin/program/tests/jack/probe_talk.h"
#include "instrument/plugin/program/tests/spawned.h"
#include "instrument/plugin/program/tests/x11/window_tools.h"

// The program against a JACK server of the test's own that goes wrong under it: a peer gone from
// under a write does not end it, and a server that does not answer is named.

namespace dobrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using varne_standalone::JackLister;
using varne_standalone::testing::OwnServer;

// Whether /proc/<pid>/status shows SIGPIPE ignored.
bool ignores_sigpipe(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  const std::string status{std::istreambuf_iterator<char>(in), {}};
  const std::size_t at = status.find("SigIgn:");
  if (at == std::string::npos) return false;
  return (std::strtoull(status.c_str() + at + 7, nullptr, 16) >> (SIGPIPE - 1)) & 1u;
}

// A write to a server that just died fails with EPIPE rather than ending the program by SIGPIPE,
// whichever thread writes: the running program ignores it (started with its default action).
TEST(ServerTroubleEndToEnd, ARunningProgramIgnoresSigpipe) {
  const ScratchFolder folder("dobrix-sigpipe-");
  OwnServer server;
  ASSERT_TRUE(server.started());
  std::unique_ptr<Spawned> program =
      Spawned::start({DOBRIX_E2E, "-v", "--headless"}, e2e_environment(folder.path / "home"));
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->wait_for(2, "Ctrl-C to quit.\n", 60s)) << program->err();
  EXPECT_TRUE(ignores_sigpipe(program->pid()));
  kill(program->pid(), SIGTERM);
  ASSERT_TRUE(program->wait_exit(30s));
  EXPECT_TRUE(WIFSIGNALED(*program->status()) && WTERMSIG(*program->status()) == SIGTERM)
      << *program->status();
}

// A stopped server: each list mode says on standard error which server did not answer, once,
// lists what the other services give and ends with status 0, within the lister's deadline.
TEST(ServerTroubleEndToEnd, ListModesNameAServerThatDoesNotAnswer) {
  const ScratchFolder folder("dobrix-stuck-lists-");
  OwnServer server;
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(server.pause());
  const std::string line =
      "JACK server \"" LOST_JACK_SERVER "\" did not answer: still waiting after 5 s\n";
  for (const auto& [mode, heading] : {std::pair{"--list-midi", "MIDI inputs\n"},
                                      std::pair{"--list-devices", "Audio devices\n"}}) {
    const auto began = std::chrono::steady_clock::now();
    std::unique_ptr<Spawned> program =
        Spawned::start({DOBRIX_E2E, mode}, e2e_environment(folder.path / "home"));
    ASSERT_TRUE(program) << mode;
    program->close_input();
    // The stopped server would hold the list for ever. Timed from the launch, which comes before
    // the program can act: the deadline waited once, with a second deadline's time for the start
    // and end of a sanitizer build on a busy machine, while one waited twice is caught.
    const bool ended = program->wait_exit(2 * JackLister::kOpenDeadline + 25s);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_TRUE(ended) << mode << "\n" << program->err();
    EXPECT_GE(took, JackLister::kOpenDeadline) << mode;
    EXPECT_LT(took, 2 * JackLister::kOpenDeadline) << mode;
    ASSERT_TRUE(ended || program->wait_exit(30s)) << mode;
    EXPECT_TRUE(WIFEXITED(*program->status()) && WEXITSTATUS(*program->status()) == 0)
        << mode << " " << *program->status();
    EXPECT_EQ(program->err(), line) << mode;
    EXPECT_TRUE(program->out().starts_with(heading)) << mode << "\n" << program->out();
  }
}

}  // namespace
}  // namespace dobrix::testing
