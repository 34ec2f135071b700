#pragma once

// One instance of the opened library made through its component factory, as a host makes it.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "framework/au/platform/vau_platform.h"
#include "instrument/plugin/au/tests/au_library.h"

namespace dobrix::au_test {

class HostUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = open_library();
    ASSERT_NE(handle_, nullptr);
    auto factory = symbol<vau_factory_fn>(handle_, "VarneAUFactory");
    ASSERT_NE(factory, nullptr);
    const vau_component_description description{};
    ASSERT_EQ(vau_unit_new(factory, &description, &unit_), VAU_OK);
  }
  void TearDown() override {
    if (unit_ != nullptr) vau_unit_dispose(unit_);
    vau_main_drain();
  }

  void initialize(double rate = 48000.0, std::uint32_t max_frames = 512) {
    ASSERT_EQ(vau_unit_set_property(unit_, VAU_PROP_SAMPLE_RATE, VAU_SCOPE_GLOBAL, 0, &rate,
                                    sizeof rate),
              VAU_OK);
    ASSERT_EQ(vau_unit_set_property(unit_, VAU_PROP_MAXIMUM_FRAMES_PER_SLICE, VAU_SCOPE_GLOBAL, 0,
                                    &max_frames, sizeof max_frames),
              VAU_OK);
    ASSERT_EQ(vau_unit_initialize(unit_), VAU_OK);
  }

  vau_status render(std::uint32_t frames = 512) {
    left_.assign(frames, 0.0f);
    right_.assign(frames, 0.0f);
    struct {
      std::uint32_t count;
      std::array<vau_buffer, 2> buffers;
    } list{2, {vau_buffer{1, frames * 4, left_.data()}, vau_buffer{1, frames * 4, right_.data()}}};
    vau_time_stamp stamp{};
    stamp.sample_time = position_;
    stamp.flags = VAU_TIME_SAMPLE_VALID;
    position_ += frames;
    std::uint32_t flags = 0;
    return vau_unit_render(unit_, &flags, &stamp, 0, frames,
                           reinterpret_cast<vau_buffer_list*>(&list));
  }

  // The framework context behind the instance (the component's context property).
  void* context() const {
    void* ctx = nullptr;
    std::uint32_t size = sizeof ctx;
    vau_unit_get_property(unit_, 64000, VAU_SCOPE_GLOBAL, 0, &ctx, &size);
    return ctx;
  }

  void* handle_ = nullptr;
  vau_unit unit_ = nullptr;
  double position_ = 0.0;
  std::vector<float> left_;
  std::vector<float> right_;
};

}  // namespace dobrix::au_test
