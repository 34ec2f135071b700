#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "instrument/plugin/dobrix_ui.h"
#include "instrument/plugin/testing/fake_link.h"
#include "instrument/plugin/tests/dobrix_ui_fixture.h"

namespace dobrix::ui_tests {
namespace {

namespace fs = std::filesystem;

int watchers() {
  int count = 0;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    std::getline(comm, line);
    if (line == "dobrix-standalo") ++count;
  }
  return count;
}

using DobrixUi = testing::DobrixUiFixture;

// The audio thread's program changes race the editor's publishes: whichever wins, one quiet
// frame later the editor holds exactly the shared kit and its generation.
TEST_F(DobrixUi, Race) {
  dobrix::DobrixUi ui = make();
  frame(ui);
  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (int n = 0; n < 10000; ++n) {
      Patch kit;
      kit.clock_bpm = 40 + n % 200;
      kit.sounds[2].filters[1].freq_hz = 100.0f + float(n);
      shared().replace(std::move(kit));
    }
    done = true;
  });
  int edits = 0;
  while (!done) {
    frame(ui, [&](View&, Patch& kit) {
      kit.sounds[4].level = int32_t(edits++ % 100);
      return true;
    });
  }
  audio.join();
  frame(ui);
  EXPECT_EQ(ui.patch(), shared().read());
  EXPECT_EQ(ui.generation(), shared().generation());
  std::printf("%d frames with edits\n", edits);
}

// The watcher starts with the first frame that finds a controller, once per process.
TEST_F(DobrixUi, TheWatcherStartsOnceAControllerExists) {
  if (watchers() != 0) GTEST_SKIP() << "a watcher from an earlier test runs in this process";
  // The watcher is never stopped, so what it reaches stays for the rest of the process: the fake
  // link, and this test's home, whose standalone settings it reads.
  keep_home_for_process();
  static auto* link = new testing::FakeLink;
  link->with([](testing::FakeLinkState& s) {
    s.has_output = false;
    s.has_midi = false;
  });
  install_standalone_link(link);
  dobrix::DobrixUi first = make();
  frame(first);
  frame(first);
  EXPECT_EQ(watchers(), 0);

  link->with([](testing::FakeLinkState& s) { s.has_midi = true; });
  frame(first);
  EXPECT_EQ(watchers(), 1);
  frame(first);
  dobrix::DobrixUi second = make();
  frame(second);
  EXPECT_EQ(watchers(), 1);
}

}  // namespace
}  // namespace dobrix::ui_tests
