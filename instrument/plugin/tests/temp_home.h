#pragma once

// Plug-in tests build the kit catalog from the support folder, so each runs in a fresh home
// folder of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "instrument/core/support_dir.h"
#include "testing/remove_when_tests_end.h"

namespace dobrix {

class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    home_ = std::filesystem::temp_directory_path() /
            ("dobrix-" + std::string(info->test_suite_name()) + "-" + std::to_string(::getpid()) +
             "-" + info->name());
    std::filesystem::create_directories(home_);
    set_home_override_for_tests(home_);
  }
  void TearDown() override {
    if (kept_) return;
    set_home_override_for_tests(std::nullopt);
    std::filesystem::remove_all(home_);
  }

  // For a thread that the test starts and nothing stops: the home stays its support folder for
  // the rest of the process, also through the tear-downs of later tests, which put it back rather
  // than the real lookup. The folder goes when the tests end; the thread then finds nothing
  // there, never the account's own settings.
  void keep_home_for_process() {
    if (!kept_) dobrix::testing::remove_when_tests_end(home_);
    kept_ = true;
    keep_home_override_for_tests(home_);
  }

  std::filesystem::path home_;

 private:
  bool kept_ = false;
};

}  // namespace dobrix
