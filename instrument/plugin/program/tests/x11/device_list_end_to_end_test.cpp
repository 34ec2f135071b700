#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/testing/jack_registrations.h"
#include "instrument/plugin/program/tests/jack/probe_talk.h"
#include "instrument/plugin/program/tests/spawned.h"
#include "instrument/plugin/program/tests/x11/window_tools.h"

// The settings page's output list in the running program, under the test's own X server and the
// build tree's JACK server: an open list registers no JACK client (it reads the program's device
// cache), and picking "system default" is taken and saved at once.

namespace dobrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using varne_standalone::testing::JackRegistrations;

std::optional<std::string> list_tool(const std::vector<std::string>& argv) {
  return x11_tool(argv, 30s);
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DeviceListE2E, AnOpenOutputListRegistersNoClientAndAPickIsSaved) {
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  ASSERT_TRUE(server && *server) << "runs under the jack_server fixture";
  ASSERT_TRUE(std::getenv("DISPLAY")) << "runs under xvfb-run";

  const ScratchFolder folder("dobrix-device-list-e2e-");
  const fs::path home = folder.path / "home";
  const fs::path support = support_at_full_scale(home);
  const fs::path settings = support / "standalone.json";

  JackRegistrations clients("dbxlistwatch-" + std::to_string(getpid()));
  ASSERT_TRUE(clients.ok());
  std::unique_ptr<Spawned> program = Spawned::start({DOBRIX_E2E, "-v"}, e2e_environment(home));
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->wait_for(2, "Plugin: Dobrix\n", 60s)) << program->err();
  const std::optional<std::string> found =
      list_tool({XDOTOOL, "search", "--sync", "--name", "^Dobrix$"});
  ASSERT_TRUE(found) << program->err();
  const std::string window = found->substr(0, found->find('\n'));

  // The editor's area lies below the menu strip.
  const EditorPlace place = wait_for_editor(window, folder.path / "screen.png", 120s, 30s);
  ASSERT_GE(place.strip, 0) << "the editor never showed " << program->err();
  std::map<std::string, long> g = place.geometry;
  const long strip = place.strip;
  const auto click = [&](long x, long y) {
    EXPECT_TRUE(list_tool({XDOTOOL, "mousemove", "--sync", std::to_string(g["X"] + x),
                           std::to_string(g["Y"] + strip + y)}));
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(list_tool({XDOTOOL, "click", "1"}));
  };
  ASSERT_TRUE(list_tool({XDOTOOL, "windowfocus", "--sync", window}));

  // Start-up has registered its clients (the stream's and the lister's): from here on, none.
  program->read_for(3s);
  clients.take();
  click(1500, 1000);  // "[settings]" on the status bar
  program->read_for(2s);
  click(280, 116);        // the output selector: "system default ▼"
  program->read_for(5s);  // the list open, asked every frame
  EXPECT_EQ(clients.take(), std::vector<std::string>{}) << program->err();
  ASSERT_FALSE(fs::exists(settings)) << file_text(settings);

  // The first row: "system default".
  const auto picked = std::chrono::steady_clock::now();
  click(280, 146);
  bool saved = false;
  while (!saved && std::chrono::steady_clock::now() - picked < 120s) {
    saved = file_text(settings).find("\"audio_device_chosen\": true") != std::string::npos;
    if (!saved) std::this_thread::sleep_for(20ms);
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - picked);
  EXPECT_TRUE(saved) << file_text(settings) << program->err();
  EXPECT_NE(file_text(settings).find("\"audio_device\": null"), std::string::npos)
      << file_text(settings);
  std::printf("picking \"system default\" was saved %lld ms after the click\n",
              static_cast<long long>(took.count()));

  ASSERT_TRUE(list_tool({XDOTOOL, "key", "ctrl+q"}));
  if (!program->wait_exit(30s)) program->kill_now();
}

}  // namespace
}  // namespace dobrix::testing
