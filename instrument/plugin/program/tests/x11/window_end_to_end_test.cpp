#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "instrument/plugin/program/tests/jack/probe_talk.h"
#include "instrument/plugin/program/tests/jack/support_folder_check.h"
#include "instrument/plugin/program/tests/spawned.h"

// The program's window as a user meets it, under the test's own X server (DISPLAY) and the build
// tree's private JACK server (JACK_DEFAULT_SERVER): keys are typed with xdotool, the screen is
// captured with ImageMagick, and a probe client records the program's output.

namespace dobrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs a tool to its end; its standard output, or none when it failed.
std::optional<std::string> tool(const std::vector<std::string>& argv,
                                std::chrono::milliseconds limit = 10s) {
  std::unique_ptr<Spawned> child = Spawned::start(argv, child_environment({}));
  if (!child) return std::nullopt;
  child->close_input();
  if (!child->wait_exit(limit)) return std::nullopt;
  child->read_for(50ms);
  const std::optional<int> status = child->status();
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  return child->out();
}

double rms(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from * 2; i < to * 2; ++i) sum += double(samples[i]) * samples[i];
  return to > from ? std::sqrt(sum / double((to - from) * 2)) : 0.0;
}

// "X=…", "Y=…", "WIDTH=…", "HEIGHT=…" of xdotool's shell geometry.
std::map<std::string, long> geometry(const std::string& window) {
  std::map<std::string, long> values;
  std::optional<std::string> text = tool({XDOTOOL, "getwindowgeometry", "--shell", window});
  if (!text) return values;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = std::atol(line.c_str() + eq + 1);
  }
  return values;
}

// The number of distinct colours in a part of a picture; -1 when it cannot be read.
long colours(const fs::path& picture, long x, long y, long width, long height) {
  const std::string part = picture.string() + "[" + std::to_string(width) + "x" +
                           std::to_string(height) + "+" + std::to_string(x) + "+" +
                           std::to_string(y) + "]";
  std::optional<std::string> count = tool({IDENTIFY, "-format", "%k", part});
  return count ? std::atol(count->c_str()) : -1;
}

// The colour of one pixel as ImageMagick writes it ("srgb(0,0,0)" and the like).
std::string pixel(const fs::path& picture, long x, long y) {
  const std::string part =
      picture.string() + "[1x1+" + std::to_string(x) + "+" + std::to_string(y) + "]";
  return tool({IDENTIFY, "-format", "%[pixel:p{0,0}]", part}).value_or("?");
}

TEST(StandaloneWindowEndToEnd, WindowKeysAndQuit) {
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  ASSERT_TRUE(server && *server) << "runs under the jack_server fixture";
  ASSERT_TRUE(std::getenv("DISPLAY")) << "runs under xvfb-run";

  const ScratchFolder folder("dobrix-window-e2e-");
  const fs::path& scratch = folder.path;
  const fs::path recording = scratch / "recording.f32";
  const std::string client = "dbxwinprobe-" + std::to_string(getpid());

  const SupportFolderCheck account_folder;
  {
    std::unique_ptr<Spawned> probe;
    const long rate = start_probe(probe, client, recording);
    ASSERT_GT(rate, 0) << (probe ? probe->err() : "the probe did not start");

    std::unique_ptr<Spawned> program =
        Spawned::start({DOBRIX_E2E, "-v", "--output", client}, e2e_environment(scratch / "home"));
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->wait_for(2, "Plugin: Dobrix\nCategory: instrument\n", 60s))
        << program->err();
    std::optional<std::string> found =
        tool({XDOTOOL, "search", "--sync", "--name", "^Dobrix$"}, 60s);
    ASSERT_TRUE(found) << program->err();
    const std::string window = found->substr(0, found->find('\n'));

    // The screen as the user sees it, kept beside the test's other output. The editor opens on
    // the first frame, which takes its time in a sanitizer build: capture until the strip shows.
    const fs::path shot = fs::path(DOBRIX_TEST_OUTPUT_DIR) / "window_end_to_end.png";
    std::map<std::string, long> g;
    const auto painted_by = std::chrono::steady_clock::now() + 60s;
    do {
      std::this_thread::sleep_for(1s);
      ASSERT_TRUE(tool({IMPORT, "-window", "root", shot.string()})) << "screen capture failed";
      g = geometry(window);
      ASSERT_GT(g["WIDTH"], 0);
      ASSERT_GT(g["HEIGHT"], 20);
    } while (colours(shot, g["X"], g["Y"], g["WIDTH"], 20) <= 1 &&
             std::chrono::steady_clock::now() < painted_by);
    EXPECT_GT(colours(shot, g["X"], g["Y"], g["WIDTH"], 20), 1) << "the menu strip shows titles";
    // The screen is white around the window (-wr): the editor's area below the strip is the
    // window's own painting, its background to the corners with the screens drawn over it.
    const long below = g["Y"] + 24;
    EXPECT_GT(colours(shot, g["X"], below, g["WIDTH"], g["HEIGHT"] - 24), 1);
    EXPECT_EQ(pixel(shot, g["X"] + 2, below + 2), "srgb(34,34,34)");
    EXPECT_EQ(pixel(shot, g["X"] + g["WIDTH"] - 3, g["Y"] + g["HEIGHT"] - 3), "srgb(34,34,34)");
    EXPECT_NE(pixel(shot, g["X"] + g["WIDTH"] / 2, below + 100), pixel(shot, 0, 0));

    // Bare Xvfb has no window manager to activate windows: focus it directly.
    ASSERT_TRUE(tool({XDOTOOL, "windowfocus", "--sync", window}));
    ASSERT_TRUE(tool({XDOTOOL, "key", "ctrl+k"}));
    ASSERT_TRUE(program->wait_for(2, "computer keyboard: ON (request)\n", 30s)) << program->err();

    std::this_thread::sleep_for(500ms);
    const std::optional<long> before = answer(*probe, "frame", "frame");
    ASSERT_TRUE(before) << probe->err();
    ASSERT_TRUE(tool({XDOTOOL, "keydown", "a"}));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(tool({XDOTOOL, "keyup", "a"}));
    std::this_thread::sleep_for(300ms);

    ASSERT_TRUE(tool({XDOTOOL, "key", "space"}));
    EXPECT_TRUE(program->wait_for(2, "transport: playing\n", 30s)) << program->err();

    const std::optional<long> frames = answer(*probe, "stop", "saved");
    ASSERT_TRUE(frames) << probe->out() << probe->err();

    // The quit item ends the program at once, without the orderly shutdown ("Goodbye!"); how
    // soon the window reads the key depends on the machine's load.
    ASSERT_TRUE(tool({XDOTOOL, "key", "ctrl+q"}));
    ASSERT_TRUE(program->wait_exit(30s)) << program->err();
    ASSERT_TRUE(program->status());
    EXPECT_TRUE(WIFEXITED(*program->status()));
    EXPECT_EQ(WEXITSTATUS(*program->status()), 0);
    EXPECT_EQ(program->err().find("Goodbye!"), std::string::npos) << program->err();
    probe->close_input();
    EXPECT_TRUE(probe->wait_exit(30s));

    const std::vector<float> samples = read_floats(recording);
    ASSERT_EQ(samples.size(), std::size_t(*frames) * 2);
    const auto press = std::size_t(*before);
    ASSERT_GT(press, std::size_t(rate) / 10);
    EXPECT_LT(rms(samples, 0, press), 1e-6) << "silent before the key";
    EXPECT_GT(rms(samples, press, std::size_t(*frames)), 1e-3) << "the key played a note";
  }
  EXPECT_TRUE(account_folder.unchanged());
}

}  // namespace
}  // namespace dobrix::testing
