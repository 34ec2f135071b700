#pragma once

// A test with one instance of the opened library, made through its component factory.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/au/platform/vau_platform.h"
#include "instrument/plugin/au/tests/au_host_unit.h"
#include "instrument/plugin/au/tests/au_library.h"

namespace dobrix::au_test {

class OpenUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = open_library();
    ASSERT_NE(handle_, nullptr);
    owner_ = std::make_unique<HostUnit>(handle_);
    unit_ = owner_->get();
    ASSERT_NE(unit_, nullptr);
  }
  void TearDown() override { owner_.reset(); }

  void initialize() { ASSERT_EQ(owner_->initialize(), VAU_OK); }
  vau_status render() { return owner_->render_stereo(512, left_, right_); }

  // The framework context behind the instance (the component's context property).
  void* context() const {
    void* ctx = nullptr;
    std::uint32_t size = sizeof ctx;
    vau_unit_get_property(unit_, 64000, VAU_SCOPE_GLOBAL, 0, &ctx, &size);
    return ctx;
  }

  void* handle_ = nullptr;
  std::unique_ptr<HostUnit> owner_;
  vau_unit unit_ = nullptr;
  std::vector<float> left_;
  std::vector<float> right_;
};

}  // namespace dobrix::au_test
