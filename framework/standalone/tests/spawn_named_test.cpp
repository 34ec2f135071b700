#include "framework/standalone/spawn_named.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "framework/standalone/thread_names.h"

namespace dobrix::varne_standalone {
namespace {

std::string own_system_name() {
  std::ifstream comm("/proc/thread-self/comm");
  std::string line;
  std::getline(comm, line);
  return line;
}

// Cut to the 15 bytes Linux keeps, the full names would all read "varne-standalon".
TEST(StandaloneThreadNames, TheSystemTellsTheThreadsApart) {
  const std::string_view names[] = {kMidiThreadName, kInputThreadName, kOutputThreadName};
  const std::string expected[] = {"varne-sa-midi", "varne-sa-input", "varne-sa-output"};
  std::set<std::string> seen;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    std::string shown;
    std::optional<std::thread> thread =
        spawn_named(std::string(names[i]), [&shown] { shown = own_system_name(); });
    ASSERT_TRUE(thread);
    thread->join();
    EXPECT_EQ(system_thread_name(names[i]), expected[i]);
    EXPECT_EQ(shown, expected[i]);
    seen.insert(shown);
  }
  EXPECT_EQ(seen.size(), std::size(names));
  // Names without the standalone prefix go as they are.
  EXPECT_EQ(system_thread_name("varne-task-pool"), "varne-task-pool");
}

}  // namespace
}  // namespace dobrix::varne_standalone
