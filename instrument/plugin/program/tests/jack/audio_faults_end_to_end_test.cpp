#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/plugin/program/tests/jack/probe_talk.h"
#include "instrument/plugin/program/tests/jack/support_folder_check.h"
#include "instrument/plugin/program/tests/spawned.h"

// Faults met by a headless run as a user starts it: a state path that is no file, and the audio
// server going away under the running program.

namespace dobrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Ctrl-C ends the run as usual.
void expect_interrupt_ends(Spawned& program) {
  program.interrupt();
  ASSERT_TRUE(program.wait_exit(30s)) << program.err();
  ASSERT_TRUE(program.status());
  EXPECT_TRUE(WIFSIGNALED(*program.status()));
  EXPECT_EQ(WTERMSIG(*program.status()), SIGINT);
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// A FIFO without a writer and an endless device: the load ends at once with one line, and the
// run goes on with the defaults, as for any state file that cannot be read.
TEST(HeadlessEndToEnd, StatePathThatIsNoFileEndsTheLoadAtOnce) {
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  ASSERT_TRUE(server && *server) << "runs under the jack_server fixture";
  const ScratchFolder folder("dobrix-state-e2e-");
  const fs::path fifo = folder.path / "state.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  const SupportFolderCheck account_folder;
  for (const fs::path& path : {fifo, fs::path("/dev/zero")}) {
    std::unique_ptr<Spawned> program =
        Spawned::start({DOBRIX_E2E, "--headless", "-v", "--state", path.string()},
                       e2e_environment(folder.path / "home"));
    ASSERT_TRUE(program);
    const std::string line = "failed to read state " + path.string() + ": not a regular file\n";
    ASSERT_TRUE(program->wait_for(2, "Ctrl-C to quit.\n", 60s)) << path << program->err();
    EXPECT_EQ(count(program->err(), line), 1u) << program->err();
    expect_interrupt_ends(*program);
  }
  EXPECT_TRUE(account_folder.unchanged());
}

// The one error line, and nothing else: the program stays up, silent, until it is ended.
TEST(HeadlessEndToEnd, LosingTheAudioServerPrintsAudioError) {
  const ScratchFolder folder("dobrix-lost-server-e2e-");
  // A server of this test's own, as the shared one must outlive it. Its name is fixed per build
  // tree: JACK frees a server's registry slot left by an unclean exit only when a server of the
  // same name starts, so a name per run would use up the few slots over many runs.
  const std::string server =
      "dobrix-lost-" + std::to_string(std::hash<std::string_view>{}(DOBRIX_E2E) % 1000000);
  const std::string server_dir = (folder.path / "jack").string();
  ASSERT_EQ(
      std::system(("'" JACK_SERVER_SCRIPT "' start " + server + " '" + server_dir + "'").c_str()),
      0);
  struct StopServer {
    std::string command;
    ~StopServer() { (void)std::system(command.c_str()); }
  } stop_server{"'" JACK_SERVER_SCRIPT "' stop " + server + " '" + server_dir + "'"};

  const SupportFolderCheck account_folder;
  std::unique_ptr<Spawned> program =
      Spawned::start({DOBRIX_E2E, "--headless", "-v"},
                     e2e_environment(folder.path / "home", {{"JACK_DEFAULT_SERVER", server}}));
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->wait_for(2, "Ctrl-C to quit.\n", 60s)) << program->err();
  EXPECT_EQ(program->err().find("Audio error: "), std::string::npos) << program->err();

  ASSERT_EQ(std::system(stop_server.command.c_str()), 0);
  ASSERT_TRUE(program->wait_for(2, "Audio error: JACK server has been closed\n", 30s))
      << program->err();
  program->read_for(1s);
  EXPECT_TRUE(program->running()) << program->err();
  EXPECT_EQ(count(program->err(), "Audio error: "), 1u) << program->err();
  expect_interrupt_ends(*program);
  EXPECT_TRUE(account_folder.unchanged());
}

}  // namespace
}  // namespace dobrix::testing
