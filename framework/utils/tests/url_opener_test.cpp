#include "framework/utils/url_opener.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/utils/testing/program_stand_in.h"

namespace varne {
namespace {

namespace fs = std::filesystem;

// A folder holding a stand-in `xdg-open`, first on PATH, and the working folder while the
// fixture lives: a text run by a shell would leave its files here.
class UrlOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test processes running side by side out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("dobrix-url-opener-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bin");
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    xdg_open_.emplace(dir_ / "bin", "xdg-open");
    xdg_open_->script("touch '" + (dir_ / "bin" / "done").string() + "'");
  }
  void TearDown() override {
    xdg_open_.reset();
    // Step out of dir_ before deleting it, so the process keeps a valid working folder.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  // The stand-in's arguments once it has run (empty when it did not run within 10 s).
  std::vector<std::string> wait_for_run() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(dir_ / "bin" / "done")) {
      if (std::chrono::steady_clock::now() > deadline) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Clearing the marker makes the next address in a loop wait for its own run, not this one.
    fs::remove(dir_ / "bin" / "done");
    return xdg_open_->recorded_args();
  }

  fs::path dir_;
  fs::path old_cwd_;
  std::optional<testing::ProgramStandIn> xdg_open_;
};

TEST_F(UrlOpener, HandsTheAddressOverAsOneArgumentThatNoShellReads) {
  const std::vector<std::string> urls = {
      "https://x.example/?a=$(touch f);b",
      "https://ostrel.example/?utm_source=dobrix",
      "https://x.example/`touch f`",
      "https://x.example/a b'c\"d & touch f | touch f > f",
      "",
  };
  XdgUrlOpener opener;
  for (const std::string& url : urls) {
    opener.open(url);
    EXPECT_EQ(wait_for_run(), std::vector<std::string>{url}) << url;
  }
  EXPECT_FALSE(fs::exists(dir_ / "f"));
}

TEST_F(UrlOpener, AProgramThatCannotStartChangesNothing) {
  const char* path = getenv("PATH");
  // Copied, since setenv may invalidate the pointer getenv returned.
  const std::string old_path = path ? path : "";
  // This folder is never created, so the PATH search finds no program.
  setenv("PATH", (dir_ / "empty").c_str(), 1);
  XdgUrlOpener().open("https://x.example/");
  setenv("PATH", old_path.c_str(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(dir_ / "bin" / "done"));
}

}  // namespace
}  // namespace varne
