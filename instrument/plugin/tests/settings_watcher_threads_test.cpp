#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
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

// How long a thread has spent off the CPU of its own accord (asleep or blocked) since it started:
// its age less the time it ran or stood ready for a CPU, as the scheduler counts them. A busy
// machine stretches the time a thread takes to get somewhere, but not this.
std::optional<std::chrono::milliseconds> idle_since_start(const fs::path& task) {
  using namespace std::chrono;
  std::ifstream stat_file(task / "stat");
  std::string stat;
  std::getline(stat_file, stat);
  // The fields after the command's closing parenthesis, from the state (field 3) on; the start
  // time since boot, in clock ticks, is field 22.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string skipped;
  for (int field = 3; field < 22; ++field) fields >> skipped;
  long long started_ticks = 0;
  std::ifstream schedstat(task / "schedstat");
  long long ran_ns = 0;
  long long ready_ns = 0;
  timespec now{};
  if (!(fields >> started_ticks) || !(schedstat >> ran_ns >> ready_ns) ||
      clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
    return std::nullopt;
  }
  const nanoseconds tick = nanoseconds(seconds(1)) / sysconf(_SC_CLK_TCK);
  const nanoseconds age = seconds(now.tv_sec) + nanoseconds(now.tv_nsec) - started_ticks * tick;
  return duration_cast<milliseconds>(age - nanoseconds(ran_ns + ready_ns));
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
  // What the watcher has idled when its first pass lists the devices, taken on its own thread.
  using Idle = std::optional<std::chrono::milliseconds>;
  auto idle_at_first_pass = std::make_shared<std::promise<Idle>>();
  std::future<Idle> idle = idle_at_first_pass->get_future();
  static auto* link = new testing::FakeLink;
  link->with([&](testing::FakeLinkState& s) {
    s.devices = {"Speakers", {"Speakers"}};
    s.output_device = "Speakers";
    s.while_listing = [idle_at_first_pass] {
      idle_at_first_pass->set_value(idle_since_start("/proc/thread-self"));
    };
  });
  install_standalone_link(link);

  std::vector<std::thread> editors;
  for (int t = 0; t < 4; ++t) {
    editors.emplace_back([] {
      for (int frame = 0; frame < 10; ++frame) standalone_prefs::maintain();
    });
  }
  for (std::thread& editor : editors) editor.join();

  // However long a busy machine keeps the first pass from the CPU, the watcher must not sleep
  // before it: a first pass after the watcher's one-second period shows that second idle, and
  // what it idles otherwise (reading the settings file) is a small part of it.
  ASSERT_EQ(idle.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const Idle idled = idle.get();
  ASSERT_TRUE(idled);
  EXPECT_LT(*idled, std::chrono::milliseconds(500));
  EXPECT_EQ(threads_named("dobrix-standalo"), 1);
  standalone_prefs::maintain();
  EXPECT_EQ(threads_named("dobrix-standalo"), 1);
  EXPECT_EQ(link->state().under_file_lock, 0);
}

}  // namespace
}  // namespace dobrix
