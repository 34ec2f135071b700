#pragma once

// One instance of the opened library, made and torn down through its callback table.

#include <gtest/gtest.h>

#include "framework/au/au_instance.h"
#include "instrument/plugin/au/tests/au_library.h"

namespace dobrix::au_test {

class AuInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = open_library(library_path());
    ASSERT_NE(handle_, nullptr);
    lib_ = published(handle_);
    ASSERT_NE(lib_.callbacks, nullptr);
    cb_ = lib_.callbacks;
    ctx_ = cb_->create();
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    if (ctx_ != nullptr) cb_->destroy(ctx_);
  }

  virtual std::string library_path() { return DOBRIX_AU_LIBRARY; }

  // The framework's context behind the opaque pointer (same headers, same layout).
  varne::au::AuInstance& instance(void* ctx = nullptr) {
    return *static_cast<varne::au::AuInstance*>(ctx ? ctx : ctx_);
  }

  void* handle_ = nullptr;
  Published lib_{};
  const AuCallbacks* cb_ = nullptr;
  void* ctx_ = nullptr;
};

}  // namespace dobrix::au_test
