#pragma once

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "instrument/plugin/program/tests/spawned.h"

// The X tools the window tests drive the program with (xdotool, ImageMagick), run to their end.

namespace dobrix::testing {

// Runs a tool to its end (killed after `limit`); its standard output, or none when it failed.
inline std::optional<std::string> x11_tool(const std::vector<std::string>& argv,
                                           std::chrono::milliseconds limit) {
  using namespace std::chrono_literals;
  std::unique_ptr<Spawned> child = Spawned::start(argv, child_environment({}));
  if (!child) return std::nullopt;
  child->close_input();
  if (!child->wait_exit(limit)) {
    child->kill_now();
    return std::nullopt;
  }
  child->read_for(50ms);
  const std::optional<int> status = child->status();
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  return child->out();
}

// "X=…", "Y=…", "WIDTH=…", "HEIGHT=…" of xdotool's shell geometry; empty when it failed.
inline std::map<std::string, long> window_geometry(const std::string& window,
                                                   std::chrono::milliseconds limit) {
  std::map<std::string, long> values;
  std::istringstream lines(
      x11_tool({XDOTOOL, "getwindowgeometry", "--shell", window}, limit).value_or(""));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = std::atol(line.c_str() + eq + 1);
  }
  return values;
}

// One pixel of a screen shot as ImageMagick names it ("srgb(34,34,34)"); "?" when unreadable.
inline std::string screen_pixel(const std::filesystem::path& picture, long x, long y,
                                std::chrono::milliseconds limit) {
  const std::string part =
      picture.string() + "[1x1+" + std::to_string(x) + "+" + std::to_string(y) + "]";
  return x11_tool({IDENTIFY, "-format", "%[pixel:p{0,0}]", part}, limit).value_or("?");
}

// Makes the support folder of a scratch home whose editor opens at 100 %, so that the tests'
// window coordinates hold; gives that folder.
inline std::filesystem::path support_at_full_scale(const std::filesystem::path& home) {
  const std::filesystem::path support = home / "Library" / "Application Support" / "dobrix";
  std::filesystem::create_directories(support);
  std::ofstream(support / "ui.json") << "{\"scale\": 100}\n";
  return support;
}

// Where the editor stands in its window at 100 %: the window's geometry, and the height of the
// menu strip above the editor (-1 while the editor has not shown).
struct EditorPlace {
  std::map<std::string, long> geometry;
  long strip = -1;
};

// Waits up to `within` until the editor's background shows in the window (looked at every half
// second through a screen shot written to `shot`).
inline EditorPlace wait_for_editor(const std::string& window, const std::filesystem::path& shot,
                                   std::chrono::milliseconds within,
                                   std::chrono::milliseconds limit) {
  using namespace std::chrono_literals;
  EditorPlace place;
  for (const auto end = std::chrono::steady_clock::now() + within;
       std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(500ms);
    place.geometry = window_geometry(window, limit);
    std::map<std::string, long>& g = place.geometry;
    const long strip = g["HEIGHT"] - 1039;
    if (g["WIDTH"] != 1577 || strip < 0) continue;
    if (!x11_tool({IMPORT, "-window", "root", shot.string()}, limit)) continue;
    if (screen_pixel(shot, g["X"] + 1500, g["Y"] + strip + 500, limit) == "srgb(34,34,34)") {
      place.strip = strip;
      return place;
    }
  }
  return place;
}

// Gives the window the keyboard focus (bare Xvfb has no window manager to do it) and sees that it
// has it, asking again until `within` has passed: a focus asked of a window that is not viewable
// fails, and on a busy machine a window can be found a moment before it is.
inline bool focus_window(const std::string& window, std::chrono::milliseconds within) {
  using namespace std::chrono_literals;
  for (const auto end = std::chrono::steady_clock::now() + within;;
       std::this_thread::sleep_for(200ms)) {
    x11_tool({XDOTOOL, "windowfocus", window}, 30s);
    const std::optional<std::string> focused = x11_tool({XDOTOOL, "getwindowfocus", "-f"}, 30s);
    if (focused && focused->substr(0, focused->find('\n')) == window) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
  }
}

}  // namespace dobrix::testing
