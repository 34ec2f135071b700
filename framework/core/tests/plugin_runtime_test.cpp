/*
 * Exercises a StaticShell wrapped around stub logic and recording parameters, together with the
 * small helpers it builds on. The tests create a shell, drive it through process, reset and
 * load_state, and then read what the stub recorded: its call log, its counters and the values it
 * saw. Much of this concerns when a snapshot is published: at creation, when the logic's version
 * moves, and in the first block after load_state that finds the slot free.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "framework/core/bus_layout.h"
#include "framework/core/fourcc.h"
#include "framework/core/plugin_export.h"
#include "framework/core/plugin_info.h"
#include "framework/core/static_shell.h"
#include "framework/core/tests/stub_logic.h"
#include "framework/utils/panic.h"
#include "framework/utils/task_pool.h"

namespace varne {
namespace {

using Shell = StaticShell<stub::StubLogic, stub::RecordingParams>;
// Checked while compiling, so a shell that stops meeting the export concept breaks the build.
static_assert(PluginExport<Shell>);
// The first character sits in the lowest byte: 'a' is 0x61, the last two digits.
static_assert(fourcc("aumu") == 0x756D7561);

TEST(PluginRuntime, FourccIsInMemoryOrder) {
  EXPECT_EQ(fourcc("aumu") & 0xFF, 0x61u);
  EXPECT_EQ(fourcc("Dbx1"), 0x31786244u);
  // Lengths just below and above 4, and the empty text, must panic with the same message.
  for (const char* bad : {"abc", "", "abcde"}) {
    try {
      fourcc(bad);
      ADD_FAILURE() << "no panic for '" << bad << "'";
    } catch (const Panic& e) {
      EXPECT_STREQ(e.what(), "FourCC must be exactly 4 bytes") << bad;
    }
  }
}

TEST(PluginRuntime, BusTotalsCountEveryChannel) {
  BusLayout layout;
  layout.inputs = {BusConfig{ChannelKind::Mono, 0, "a"}, BusConfig{ChannelKind::Stereo, 0, "b"},
                   BusConfig{ChannelKind::Explicit, 6, "c"}};
  // 1 for mono, 2 for stereo and 6 for the explicit bus.
  EXPECT_EQ(layout.total_input_channels(), 9u);
  EXPECT_EQ(layout.total_output_channels(), 0u);
  BusLayout main = BusLayout{}.with_output("Main", ChannelKind::Stereo);
  ASSERT_EQ(main.outputs.size(), 1u);
  EXPECT_EQ(main.outputs[0].name, "Main");
  EXPECT_FALSE(main.outputs[0].is_optional);
  EXPECT_EQ(main.with_output("Aux", ChannelKind::Explicit, 4).total_output_channels(), 6u);
}

TEST(PluginRuntime, CategoryTexts) {
  const std::vector<std::pair<PluginCategory, std::string_view>> cases = {
      {PluginCategory::Effect, "effect"},
      {PluginCategory::Instrument, "instrument"},
      {PluginCategory::MidiEffect, "midi effect"},
      {PluginCategory::Analyzer, "analyzer"},
      {PluginCategory::Tool, "tool"},
  };
  for (const auto& [category, text] : cases) EXPECT_EQ(category_text(category), text);
}

TEST(PluginRuntime, CreateInitialisesInOrderAndPublishesOnce) {
  stub::call_log().clear();
  auto shell = Shell::create();
  EXPECT_EQ(shell->sample_rate(), 44100.0);
  EXPECT_TRUE(shell->publishing_enabled());
  EXPECT_TRUE(shell->published_once());
  EXPECT_EQ(shell->logic().snapshot_calls, 1);
  // Creation itself publishes the first snapshot, so one change is already counted before any
  // block runs.
  EXPECT_EQ(shell->snapshot_slot()->changes(), 1u);
  EXPECT_EQ(shell->logic().init_context.snapshot, shell->snapshot_slot());
  EXPECT_EQ(shell->logic().init_context.task_spawners, nullptr);
  EXPECT_EQ(shell->meters()->read(0x1000000), 0.0f);
  // Holds only while nothing else in the process has started the pool.
  EXPECT_FALSE(pool_started()) << "an empty spawner bundle never starts the pool";
  EXPECT_EQ(shell->bus_layouts().at(0).total_output_channels(), 2u);
  EXPECT_EQ(Shell::param_infos_static().size(), 2u);
  auto builder = Shell::editor_builder();
  ASSERT_TRUE(builder.has_value());
  // The stub offers a builder, but the builder makes no editor.
  EXPECT_EQ((*builder)(shell->plugin_params()), nullptr);
}

TEST(PluginRuntime, SpawnerBundleReachesTheLogicAndWarmsThePool) {
  TaskSpawnerBundle bundle;
  bundle.spawners.push_back(std::make_shared<int>(42));
  auto shell = Shell::create_with(std::move(bundle));
  const auto& spawners = shell->logic().init_context.task_spawners;
  ASSERT_NE(spawners, nullptr);
  // The cast has to name std::shared_ptr<int> exactly, the type that was put into the std::any.
  EXPECT_EQ(*std::any_cast<std::shared_ptr<int>>(spawners->at(0)), 42);
  EXPECT_TRUE(pool_started());
}

// Audio and event storage for one 32-frame block. Members are initialised in declaration order, so
// left and right have to stay above the spans that refer to them. A copied Block would have spans
// pointing at the original's samples.
struct Block {
  std::vector<float> left = std::vector<float>(32);
  std::vector<float> right = std::vector<float>(32);
  std::vector<std::span<float>> outputs{left, right};
  AudioBuffer buffer{{}, outputs, 0, 0, 32};
  EventList input = EventList::with_capacity(16);
  EventList output = EventList::with_capacity(16);
  ProcessContext context{.transport = {}, .output_events = output, .sample_rate = 48000.0};

  ProcessStatus run(Shell& shell) { return shell.process(buffer, input, context); }
};

// The steps run on one shell and the counts accumulate, starting from the 1 made at creation. The
// load_state step publishes even though the version has been cleared by then, so a load forces a
// publish whatever the version says.
TEST(PluginRuntime, RepublishesOnlyWhenTheVersionMovesOrAfterLoadState) {
  auto shell = Shell::create();
  auto& logic = shell->logic();
  Block block;
  struct Step {
    const char* what;
    std::function<void()> before;
    int snapshot_calls;
  };
  const std::vector<Step> steps = {
      {"unchanged version", [] {}, 1},
      {"version moved", [&] { logic.version = 2; }, 2},
      {"unchanged again", [] {}, 2},
      {"no version counts as unchanged", [&] { logic.version.reset(); }, 2},
      {"after load_state", [&] { (void)shell->load_state({}); }, 3},
      {"and then not again", [] {}, 3},
  };
  for (const auto& step : steps) {
    step.before();
    EXPECT_EQ(block.run(*shell), ProcessStatus::Normal) << step.what;
    EXPECT_EQ(logic.snapshot_calls, step.snapshot_calls) << step.what;
  }
}

TEST(PluginRuntime, BusyLaneSkipsThePublishUntilTheNextBlock) {
  auto shell = Shell::create();
  Block block;
  (void)shell->load_state({});
  // The first latch shows that the holder is inside the slot; the second keeps it there while a
  // block runs.
  std::latch inside(1);
  std::latch release(1);
  std::thread holder([&] {
    auto hold = [&](SnapshotSlot::Bytes&) {
      inside.count_down();
      release.wait();
    };
    shell->snapshot_slot()->publish(hold);
  });
  inside.wait();
  // The publish due after load_state is skipped, not waited for. Waiting would hang the test,
  // because the holder is released only after this call returns.
  block.run(*shell);
  EXPECT_FALSE(shell->published_once());
  release.count_down();
  holder.join();
  // With the slot free again, the next block makes the publish that was skipped.
  block.run(*shell);
  EXPECT_TRUE(shell->published_once());
}

TEST(PluginRuntime, FailedLoadStateStillNotifiesAndReturnsTheError) {
  auto shell = Shell::create();
  shell->logic().load_error = StateLoadError::malformed("dobrix patch");
  // Drops the entries from creation, so the exact comparison below sees only the load.
  stub::call_log().clear();
  const std::uint8_t bytes[] = {'x'};
  StateLoadResult result = shell->load_state(bytes);
  // A result that holds a value is the error. The logic is still told that its state changed, and
  // the earlier publish no longer counts.
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->display(), "malformed state: dobrix patch");
  EXPECT_EQ(stub::call_log(),
            (std::vector<std::string>{"logic.load_state", "logic.state_changed"}));
  EXPECT_FALSE(shell->published_once());
  EXPECT_TRUE(shell->publishing_enabled());
  EXPECT_EQ(StateLoadError::message("plain text").display(), "plain text");
}

// The smoothers must get the new rate and jump to their targets before the logic resets, so that
// logic reading a parameter there finds the settled value. Here current is 0.9 at once, with no
// ramp.
TEST(PluginRuntime, ResetSnapsSmoothersBeforeTheLogic) {
  auto shell = Shell::create();
  shell->plugin_params()->set_plain(stub::RecordingParams::kGain, 0.9);
  stub::call_log().clear();
  shell->reset(ResetContext{96000.0, 512, ProcessMode::Offline});
  EXPECT_EQ(stub::call_log(), (std::vector<std::string>{"params.set_sample_rate",
                                                        "params.snap_smoothers", "logic.reset"}));
  const Smoother& s = shell->plugin_params()->find(stub::RecordingParams::kGain)->smoother();
  EXPECT_EQ(s.current, 0.9);
  EXPECT_EQ(s.sample_rate, 96000.0);
  EXPECT_EQ(shell->sample_rate(), 96000.0);
  EXPECT_EQ(shell->logic().reset_rate, 96000.0);
}

// Parameter changes in the input list have to reach the parameters through process; the test sets
// neither value itself. The change for id 777 must not upset the others.
TEST(PluginRuntime, ProcessAppliesParamChangesAndGivesReaderAndMeters) {
  auto shell = Shell::create();
  Block block;
  block.input.push(Event{ParamChange{stub::RecordingParams::kCutoff, 150.0}, 5, 0});
  block.input.push(Event{ParamChange{stub::RecordingParams::kGain, 0.25}, 9, 0});
  block.input.push(Event{ParamChange{777, 1.0}, 9, 0});
  block.run(*shell);
  const auto& logic = shell->logic();
  EXPECT_EQ(logic.seen_cutoff_in_set, 150.0);
  EXPECT_EQ(logic.seen_gain, 0.25);
  EXPECT_EQ(logic.seen_unknown, 0.0);
  EXPECT_EQ(shell->meters()->read(0x1000000 + 3), 0.75f);
}

#if defined(__x86_64__)
TEST(PluginRuntime, ControlWordIsRestoredAfterProcessEvenWhenTheLogicThrows) {
  auto shell = Shell::create();
  Block block;
  const unsigned before = _mm_getcsr();
  // Both bits, flush-to-zero (0x8000) and denormals-are-zero (0x0040), have to start clear;
  // otherwise seeing them set inside process would prove nothing.
  ASSERT_EQ(before & 0x8040u, 0u);
  block.run(*shell);
  EXPECT_EQ(shell->logic().mxcsr_inside & 0x8040u, 0x8040u);
  EXPECT_EQ(_mm_getcsr(), before);
  shell->logic().throw_in_process = true;
  // The exception has to pass through process to the caller, and the control word must be restored
  // on that path too.
  EXPECT_THROW(block.run(*shell), std::runtime_error);
  EXPECT_EQ(_mm_getcsr(), before);
}
#endif

}  // namespace
}  // namespace varne
