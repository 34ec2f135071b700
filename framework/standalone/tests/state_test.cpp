#include "framework/standalone/state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/static_shell.h"
#include "framework/core/tests/stub_logic.h"
#include "framework/utils/regular_file.h"

namespace dobrix::varne_standalone::state {
namespace {

namespace fs = std::filesystem;
using Shell = varne::StaticShell<varne::stub::StubLogic, varne::stub::RecordingParams>;

// Paths that are no state file must end the load at once with one line, leaving the defaults.
TEST(StateFile, PathsThatCannotBeReadEndTheLoadAtOnce) {
  const fs::path folder = fs::temp_directory_path() / ("dobrix-state-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  std::ofstream(folder / "huge", std::ios::binary).flush();
  fs::resize_file(folder / "huge", varne::kDocumentFileLimit + 1);

  const std::vector<std::pair<fs::path, std::string>> cases = {
      {folder / "fifo", "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {folder / "huge", "larger than 64 MiB"},
      {folder, "Is a directory"},
  };
  auto shell = Shell::create();
  for (const auto& [path, reason] : cases) {
    const auto start = std::chrono::steady_clock::now();
    ::testing::internal::CaptureStderr();
    load_into(*shell, path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "failed to read state " + path.string() + ": " + reason + "\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << path;
    EXPECT_DOUBLE_EQ(*shell->params()->get_plain(varne::stub::RecordingParams::kGain), 0.5);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace dobrix::varne_standalone::state
