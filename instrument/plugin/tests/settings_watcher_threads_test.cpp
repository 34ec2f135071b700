#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "instrument/plugin/standalone_prefs.h"
#include "instrument/plugin/testing/fake_link.h"
#include "instrument/plugin/tests/temp_home.h"

namespace dobrix {
namespace {

namespace fs = std::filesystem;

int threads_named(const std::string& name) {
  int count = 0;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    std::getline(comm, line);
    if (line == name) ++count;
  }
  return count;
}

using SettingsWatcher = TempHomeTest;

// Editors on several threads ask for the watcher every frame; one thread starts, and its first
// pass runs at once.
TEST_F(SettingsWatcher, StartsOnceAndPassesAtOnce) {
  if (threads_named("dobrix-standalo") != 0) {
    GTEST_SKIP() << "a watcher from an earlier test runs in this process";
  }
  // The watcher is never stopped, so what it reaches stays for the rest of the process: the fake
  // link, and this test's home, whose standalone settings it reads.
  keep_home_for_process();
  static auto* link = new testing::FakeLink;
  link->with([](testing::FakeLinkState& s) {
    s.devices = {"Speakers", {"Speakers"}};
    s.output_device = "Speakers";
  });
  install_standalone_link(link);

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> editors;
  for (int t = 0; t < 4; ++t) {
    editors.emplace_back([] {
      for (int frame = 0; frame < 10; ++frame) standalone_prefs::maintain();
    });
  }
  for (std::thread& editor : editors) editor.join();

  while (link->state().asked == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto reached = std::chrono::steady_clock::now() - start;
  EXPECT_GT(link->state().asked, 0);
  // At once: a first pass that waited for the watcher's one-second period comes no sooner than
  // that, and anything less leaves room for a loaded sanitizer run.
  EXPECT_LT(reached, std::chrono::seconds(1));
  EXPECT_EQ(threads_named("dobrix-standalo"), 1);
  standalone_prefs::maintain();
  EXPECT_EQ(threads_named("dobrix-standalo"), 1);
  EXPECT_EQ(link->state().under_file_lock, 0);
}

}  // namespace
}  // namespace dobrix
