/*
 * Gives each test an empty home folder and points the support folder lookup at it, so settings
 * files land there and not in the user's own home.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "instrument/core/support_dir.h"

namespace dobrix::testing {

// A fresh home folder for the settings files of one test.
class TempHome : public ::testing::Test {
 protected:
  std::filesystem::path home;

  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dobrix-home-XXXXXX").string();
    // mkdtemp replaces the X letters in place, so it needs a writable buffer, and home is taken
    // from it afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    home = tmpl;
    set_home_override_for_tests(home);
  }
  void TearDown() override {
    set_home_override_for_tests(std::nullopt);
    std::filesystem::remove_all(home);
  }

  std::filesystem::path store_file() const { return *support_dir() / "kit-folders.json"; }

  static void write_file(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A file that cannot be opened reads as empty text, just like an empty file.
  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

}  // namespace dobrix::testing
