#pragma once

// Plug-in tests build the kit catalog from the support folder, so each runs in a fresh home
// folder of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "instrument/core/support_dir.h"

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
    set_home_override_for_tests(std::nullopt);
    std::filesystem::remove_all(home_);
  }

  std::filesystem::path home_;
};

}  // namespace dobrix
