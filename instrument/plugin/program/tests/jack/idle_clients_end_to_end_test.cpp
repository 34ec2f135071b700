#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/standalone/testing/jack_registrations.h"
#include "instrument/plugin/program/tests/jack/probe_talk.h"
#include "instrument/plugin/program/tests/jack/support_folder_check.h"
#include "instrument/plugin/program/tests/spawned.h"

// An idle program leaves the JACK server alone: after start-up it registers no further client,
// while its MIDI thread and device lists still look once a second, and it follows a server that
// is restarted under it.

namespace dobrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using varne_standalone::testing::JackRegistrations;

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += n + " ";
  return out;
}

TEST(IdleClientsEndToEnd, AnIdleHeadlessRunRegistersNoClient) {
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  ASSERT_TRUE(server && *server) << "runs under the jack_server fixture";
  const SupportFolderCheck account_folder;
  const ScratchFolder folder("dobrix-idle-clients-");
  const std::string tag = std::to_string(getpid());

  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"plain", {DOBRIX_E2E, "--headless", "-v"}},
      {"an absent MIDI source",
       {DOBRIX_E2E, "--headless", "-v", "--midi-input", "dbxabsent" + tag}},
  };
  for (const Case& c : cases) {
    JackRegistrations clients("dbxwatch" + tag);
    ASSERT_TRUE(clients.ok());
    std::unique_ptr<Spawned> program =
        Spawned::start(c.args, e2e_environment(folder.path / "home"));
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->wait_for(2, "Ctrl-C to quit.\n", 30s)) << program->err();
    // Start-up: the stream's client, the lister's, and the MIDI thread's first passes.
    program->read_for(3s);
    EXPECT_FALSE(clients.take().empty()) << c.name << ": the watch saw no start-up client";

    program->read_for(10s);
    EXPECT_EQ(joined(clients.take()), "") << c.name << "\n" << program->err();
    EXPECT_TRUE(program->running()) << program->err();
    program->interrupt();
    EXPECT_TRUE(program->wait_exit(30s)) << program->err();
  }
  EXPECT_TRUE(account_folder.unchanged());
}

// The server stopped and started again under a running program: the MIDI reconcile, which
// lists through the program's one lister client, sees the new server's sources and connects.
TEST(IdleClientsEndToEnd, ARestartedServerIsFollowed) {
  const ScratchFolder folder("dobrix-restart-e2e-");
  // A server of this test's own, named per build tree (see the lost-server test).
  const std::string server =
      "dobrix-restart-" + std::to_string(std::hash<std::string_view>{}(DOBRIX_E2E) % 1000000);
  const std::string server_dir = (folder.path / "jack").string();
  const std::string start = "'" JACK_SERVER_SCRIPT "' start " + server + " '" + server_dir + "'";
  struct StopServer {
    std::string command;
    ~StopServer() { (void)std::system(command.c_str()); }
  } stop_server{"'" JACK_SERVER_SCRIPT "' stop " + server + " '" + server_dir + "'"};
  ASSERT_EQ(std::system(start.c_str()), 0);

  const SupportFolderCheck account_folder;
  const std::string source = "dbxsource-" + std::to_string(getpid());
  const auto env = e2e_environment(folder.path / "home", {{"JACK_DEFAULT_SERVER", server}});
  std::unique_ptr<Spawned> program =
      Spawned::start({DOBRIX_E2E, "--headless", "-v", "--midi-input", source}, env);
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->wait_for(2, "Ctrl-C to quit.\n", 30s)) << program->err();
  program->read_for(2s);

  ASSERT_EQ(std::system(stop_server.command.c_str()), 0);
  ASSERT_TRUE(program->wait_for(2, "Audio error: ", 20s)) << program->err();
  ASSERT_EQ(std::system(start.c_str()), 0);

  // A MIDI source on the new server (the probe client sends MIDI).
  std::unique_ptr<Spawned> probe =
      Spawned::start({DOBRIX_JACK_PROBE, source, (folder.path / "recording.f32").string()}, env);
  ASSERT_TRUE(probe && probe->wait_for(1, "ready ", 30s)) << (probe ? probe->err() : "");
  EXPECT_TRUE(program->wait_for(2, "MIDI input (port 0): " + source + ":", 30s)) << program->err();
  EXPECT_TRUE(program->running()) << program->err();
  probe->close_input();
  EXPECT_TRUE(probe->wait_exit(30s));
  program->interrupt();
  EXPECT_TRUE(program->wait_exit(30s)) << program->err();
  EXPECT_TRUE(account_folder.unchanged());
}

}  // namespace
}  // namespace dobrix::testing
