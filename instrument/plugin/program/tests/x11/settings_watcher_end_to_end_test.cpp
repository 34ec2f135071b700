#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "instrument/plugin/program/tests/jack/probe_talk.h"
#include "instrument/plugin/program/tests/spawned.h"

// The settings watcher in the running program: "standalone.json" names the probe client as the
// output device, and the program, started without "--output", moves its output there once its
// editor has opened. The program is the test build (DOBRIX_E2E), whose support folder lies in the
// scratch folder; it runs under the test's own X server and the build tree's JACK server.

namespace dobrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<std::string> run_tool(const std::vector<std::string>& argv,
                                    std::chrono::milliseconds limit = 10s) {
  const Finished run = run_program(argv, {}, limit);
  if (run.status != 0) return std::nullopt;
  return run.out;
}

// The ports a port is connected to, from `jack_lsp -c`; none when the listing failed or lacks
// the port itself. Under load a listing sometimes misses the server or comes back without the
// program's ports.
std::optional<std::vector<std::string>> listing(const std::string& port) {
  const std::optional<std::string> text = run_tool({JACK_LSP, "-c"});
  if (!text) return std::nullopt;
  std::vector<std::string> found;
  std::istringstream lines(*text);
  bool seen = false;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(" ")) {
      inside = line == port;
      seen = seen || inside;
    } else if (inside) {
      found.push_back(line.substr(line.find_first_not_of(' ')));
    }
  }
  if (!seen) return std::nullopt;
  return found;
}

// A listing that worked, asked up to five times.
std::vector<std::string> connections(const std::string& port) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (std::optional<std::vector<std::string>> found = listing(port)) return *found;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return {};
}

bool connected(const std::string& port, const std::string& to) {
  for (const std::string& other : connections(port)) {
    if (other == to) return true;
  }
  return false;
}

int watchers(pid_t pid) {
  int count = 0;
  for (const fs::directory_entry& task :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    std::getline(comm, line);
    if (line == "dobrix-standalo") ++count;
  }
  return count;
}

TEST(SettingsWatcherE2E, TheSavedOutputIsFollowedUnlessPinned) {
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  ASSERT_TRUE(server && *server) << "runs under the jack_server fixture";
  ASSERT_TRUE(std::getenv("DISPLAY")) << "runs under xvfb-run";

  const ScratchFolder folder("dobrix-watcher-e2e-");
  const fs::path home = folder.path / "home";
  const std::string client = "dbxwatchprobe-" + std::to_string(getpid());
  std::unique_ptr<Spawned> probe;
  ASSERT_GT(start_probe(probe, client, folder.path / "recording.f32"), 0)
      << (probe ? probe->err() : "the probe did not start");

  const fs::path settings = home / "Library" / "Application Support" / "dobrix" / "standalone.json";
  fs::create_directories(settings.parent_path());
  std::ofstream(settings) << "{\"audio_device_chosen\": true, \"audio_device\": \"" << client
                          << "\"}\n";

  struct Case {
    std::vector<std::string> args;
    std::string first_port;  // where the left output ends up
  };
  const std::vector<Case> cases = {
      {{DOBRIX_E2E, "-v"}, client + ":in_1"},
      {{DOBRIX_E2E, "-v", "--output", "system"}, "system:playback_1"},
  };
  for (const Case& c : cases) {
    const std::string name = c.args.back();
    std::unique_ptr<Spawned> program = Spawned::start(c.args, e2e_environment(home));
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->wait_for(2, "Plugin: Dobrix\n", 60s)) << name << program->err();
    // The window maps after the first frame's set-up, which takes seconds on a loaded machine.
    ASSERT_TRUE(run_tool({XDOTOOL, "search", "--sync", "--name", "^Dobrix$"}, 60s))
        << name << program->err();

    // The watcher's first pass runs with the editor's first frame, which takes many seconds in a
    // sanitizer build under load now that the sound page draws every panel.
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!connected("varne-standalone-audio:outport 0", c.first_port) &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(connected("varne-standalone-audio:outport 0", c.first_port))
        << name << ": " << ::testing::PrintToString(connections("varne-standalone-audio:outport 0"))
        << program->err();
    // A pinned output stays where the option put it, pass after pass.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(connected("varne-standalone-audio:outport 0", c.first_port)) << name;
    // Threads inherit their creator's name, so any thread a pass starts for a moment carries the
    // watcher's: the watcher alone is there all the time.
    int fewest = watchers(program->pid());
    for (int k = 0; k < 5; ++k) {
      std::this_thread::sleep_for(150ms);
      fewest = std::min(fewest, watchers(program->pid()));
    }
    EXPECT_EQ(fewest, 1) << name;
    program->kill_now();
  }
  probe->close_input();
  EXPECT_TRUE(probe->wait_exit(30s));
}

}  // namespace
}  // namespace dobrix::testing
