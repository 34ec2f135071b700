/*
 * Calls the plug-in's callback table directly, without a host unit between, on the instance that
 * the fixture makes. The tests cover how values are limited and turned into text, what a reset
 * prepares, and repeated opening and closing. They also pass unknown ids, a NaN and a null
 * context, which must give a plain result or no change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "instrument/plugin/au/tests/au_instance_fixture.h"
#include "instrument/ui/param/param_key.h"

namespace dobrix::au_test {
namespace {

using AuSlots = AuInstanceTest;

TEST_F(AuSlots, ParameterValuesThroughTheTable) {
  const std::uint32_t level = ParamKey::level(0).id();
  EXPECT_EQ(cb_->param_count(ctx_), kParamCount);

  // The value is limited to the top of the range, 127. A NaN has no nearest limit, so it is
  // dropped and the earlier 64 stays.
  cb_->param_set_value(ctx_, level, 300.0);
  EXPECT_EQ(cb_->param_get_value(ctx_, level), 127.0);
  cb_->param_set_value(ctx_, level, 64.0);
  cb_->param_set_value(ctx_, level, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(cb_->param_get_value(ctx_, level), 64.0);
  EXPECT_EQ(cb_->param_get_value(ctx_, 0xDEADBEEF), 0.0);
  cb_->param_set_value(ctx_, 0xDEADBEEF, 1.0);  // ignored

  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  // One byte holds only the terminator, so 0 characters are reported and the text is empty.
  EXPECT_EQ(cb_->param_format_value(ctx_, level, 64.0, buffer, 1), 0u);
  EXPECT_STREQ(buffer, "");
  const std::uint32_t written = cb_->param_format_value(ctx_, level, 64.0, buffer, sizeof buffer);
  EXPECT_GT(written, 0u);
  // The returned length leaves out the terminator.
  EXPECT_EQ(std::strlen(buffer), written);

  double parsed = 0.0;
  EXPECT_EQ(cb_->param_parse_value(ctx_, level, "64", &parsed), 0);
}

TEST_F(AuSlots, ResetAndTail) {
  cb_->reset(ctx_, 256, 48000.0);
  // The reset asked for 256 frames, yet the instance is prepared for 1024, so smaller requests do
  // not shrink it.
  EXPECT_EQ(instance().audio->max_block, 1024u);
  EXPECT_TRUE(instance().audio->prepared);
  EXPECT_EQ(cb_->latency_samples(ctx_), 0u);
  const std::uint32_t tail_48k = cb_->tail_samples(ctx_);
  EXPECT_GT(tail_48k, 0u);
  cb_->reset(ctx_, 512, 96000.0);
  // The tail is given in samples, so a higher rate makes it longer.
  EXPECT_GT(cb_->tail_samples(ctx_), tail_48k);
  EXPECT_EQ(cb_->tail_samples(nullptr), 0u);
  EXPECT_EQ(cb_->latency_samples(nullptr), 0u);
}

TEST_F(AuSlots, HundredInstancesOpenedAndClosed) {
  for (int i = 0; i < 100; ++i) {
    void* ctx = cb_->create();
    ASSERT_NE(ctx, nullptr);
    cb_->reset(ctx, 512, 48000.0);
    // Every context that create returns has to go back through destroy.
    cb_->destroy(ctx);
  }
}

}  // namespace
}  // namespace dobrix::au_test
