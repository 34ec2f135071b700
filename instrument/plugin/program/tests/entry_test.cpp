/*
 * Checks that the process-wide clock mark is read when a plug-in logic is created, by making one
 * logic before and one after setting it and comparing their clock overrides. The fixture clears
 * the mark afterwards, or it would leak into later tests.
 */
#include <gtest/gtest.h>

#include "instrument/core/patch.h"
#include "instrument/plugin/channel_filter.h"
#include "instrument/plugin/program/program.h"
#include "instrument/plugin/tests/temp_home.h"
#include "instrument/plugin/varne_runtime.h"

namespace dobrix {
namespace {

class ProgramEntry : public TempHomeTest {
 protected:
  void TearDown() override {
    PREFER_INTERNAL_CLOCK = false;
    TempHomeTest::TearDown();
  }
};

TEST_F(ProgramEntry, OnlyLogicsMadeAfterTheMarkRunOnTheirOwnClock) {
  const bool kit_value = Patch{}.clock_override;
  auto before = HotShellWrapper::create();
  EXPECT_EQ(before->plugin_params()->patch.read().clock_override, kit_value);

  prefer_internal_clock();
  auto after = HotShellWrapper::create();
  EXPECT_TRUE(after->plugin_params()->patch.read().clock_override);
  EXPECT_EQ(before->plugin_params()->patch.read().clock_override, kit_value);
}

}  // namespace
}  // namespace dobrix
