#pragma once

// A scratch folder that outlives one test (a thread or a loaded library of the process still
// uses it) goes when the process's tests end: the test binaries skip static destructors.

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace dobrix::testing {

inline void remove_when_tests_end(std::filesystem::path folder) {
  class Remove : public ::testing::Environment {
   public:
    explicit Remove(std::filesystem::path path) : path_(std::move(path)) {}
    void TearDown() override {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }

   private:
    std::filesystem::path path_;
  };
  ::testing::AddGlobalTestEnvironment(new Remove(std::move(folder)));
}

}  // namespace dobrix::testing
