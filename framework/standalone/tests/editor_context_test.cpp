/*
 * Drives the parameter bridge of the editor context built over a runtime lock. With a usable
 * runtime, a value set through the bridge reads back through it; with a poisoned lock or an empty
 * one, the calls answer with defaults instead of throwing.
 */
#include "framework/standalone/editor_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "framework/standalone/testing/tone_plugin.h"

namespace dobrix::varne_standalone::windowed {
namespace {

using varne_standalone::testing::ToneParams;
using varne_standalone::testing::TonePlugin;

varne::PluginContext context_over(std::shared_ptr<RuntimeLock> runtime) {
  return synthesize_editor_context(std::move(runtime), Transport(120.0, 48000.0),
                                   std::make_shared<StateQueue>(1),
                                   std::make_shared<ResizeRequest>(0));
}

// The guard has to be a named local: it is still held when the exception unwinds the block, and
// that poisons the lock. The assertion returns only from this helper, so a failure here does not
// stop the calling test.
void poison(RuntimeLock& lock) {
  try {
    auto guard = lock.lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(lock.poisoned());
}

TEST(StandaloneEditorContext, ParametersGoStraightToTheSet) {
  auto runtime = std::make_shared<RuntimeLock>(TonePlugin<>::create());
  const varne::PluginContext context = context_over(runtime);
  context.bridge->set_param(ToneParams::kGain, 0.25);
  EXPECT_DOUBLE_EQ(context.bridge->get_param(ToneParams::kGain), 0.25);
  EXPECT_DOUBLE_EQ(context.bridge->get_param_plain(ToneParams::kGain), 0.25);
  EXPECT_FALSE(context.bridge->format_param(ToneParams::kGain).empty());
  // An id the set does not know gives zero and empty text rather than an error.
  EXPECT_EQ(context.bridge->get_param(99), 0.0);
  EXPECT_EQ(context.bridge->format_param(99), "");
}

// A runtime lock poisoned before the editor came, or one that holds no runtime: every
// parameter call answers with its default and the editor goes on.
TEST(StandaloneEditorContext, NoParameterSetAnswersDefaults) {
  auto poisoned = std::make_shared<RuntimeLock>(TonePlugin<>::create());
  poison(*poisoned);
  // The poisoned lock still holds a plugin, while the default-made one holds none; both must give
  // the same answers.
  for (const auto& runtime : {poisoned, std::make_shared<RuntimeLock>()}) {
    const varne::PluginContext context = context_over(runtime);
    // The write is dropped without throwing, so the reads below give 0.0 and not 0.25.
    context.bridge->set_param(ToneParams::kGain, 0.25);
    EXPECT_EQ(context.bridge->get_param(ToneParams::kGain), 0.0);
    EXPECT_EQ(context.bridge->get_param_plain(ToneParams::kGain), 0.0);
    EXPECT_EQ(context.bridge->format_param(ToneParams::kGain), "");
    EXPECT_EQ(context.bridge->get_meter(ToneParams::kGain), 0.0f);
    EXPECT_TRUE(context.bridge->get_state().empty());
  }
}

}  // namespace
}  // namespace dobrix::varne_standalone::windowed
