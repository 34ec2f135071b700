/*
 * Pins down the pieces between an editor and its host: size fitting, the resize corrector, the
 * idle clock and the two ways of building a plugin context. Sizes go in as plain numbers and are
 * compared with worked results. The clock test moves a local time point instead of sleeping. The
 * context tests call through the EditorBridge interface, once backed by a parameter set and once
 * by closures that log what they receive.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/params/testing/test_params.h"
#include "framework/ui/fit_size.h"
#include "framework/ui/idle_clock.h"
#include "framework/ui/plugin_context.h"
#include "framework/ui/resize_corrector.h"
#include "framework/ui/ui_editor.h"

namespace varne {
namespace {

using namespace std::chrono_literals;

TEST(EditorBridge, FitSizeKeepsLimitsAndAspect) {
  struct Case {
    std::uint32_t w, h, min_w, min_h, max_w, max_h;
    std::optional<Aspect> aspect;
    std::pair<std::uint32_t, std::uint32_t> expected;
  };
  // With 4:3, the side that is too long shrinks: 100 wide allows 100 × 3 / 4 = 75 high, and 100
  // high allows 133.3, cut to 133. The last case needs more than 32 bits for height × 3, and
  // expects 4294967295 / 3 = 1431655765.
  const std::vector<Case> cases = {
      {100, 100, 0, 0, 1000, 1000, Aspect{4, 3}, {100, 75}},
      {400, 100, 0, 0, 1000, 1000, Aspect{4, 3}, {133, 100}},
      {0, 0, 0, 0, 10, 10, std::nullopt, {1, 1}},
      {5000, 20, 10, 30, 800, 600, std::nullopt, {800, 30}},
      {300, 200, 0, 0, 1000, 1000, Aspect{0, 3}, {300, 200}},  // a zero term is no aspect
      {1, 1, 0, 0, 1000, 1000, Aspect{1, 1000}, {1, 1}},       // a 0 height becomes 1
      {4294967295u,
       4294967295u,
       0,
       0,
       4294967295u,
       4294967295u,
       Aspect{3, 1},
       {4294967295u, 1431655765u}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_size(c.w, c.h, c.min_w, c.min_h, c.max_w, c.max_h, c.aspect), c.expected)
        << c.w << "x" << c.h;
  }
}

TEST(EditorBridge, LogicalSizeFitsTheEditorsOwnLimits) {
  auto params = std::make_shared<testing::TestParams>(std::vector<FloatParam>{});
  auto editor = UiEditor::with_ui<testing::TestParams>(params, 800, 600, nullptr);
  editor->set_min_size(400, 300);
  editor->set_max_size(1600, 1200);
  // Each side is limited by itself: 100 rises to the minimum 400, and 5000 drops to the maximum
  // 1200.
  EXPECT_EQ(editor::fit_logical_size(100, 5000, *editor), std::make_pair(400u, 1200u));
  editor->set_aspect(Aspect{4, 3});
  // 1000 is too wide for a height of 600 at 4:3, so the width becomes 600 × 4 / 3 = 800.
  EXPECT_EQ(editor::fit_logical_size(1000, 600, *editor), std::make_pair(800u, 600u));
}

TEST(EditorBridge, CorrectorAsksTheHostOnceForARepeatedWrongSize) {
  ResizeCorrector corrector;
  auto first = corrector.fit(2000, 100, 200, 200, 1000, 1000, std::nullopt);
  EXPECT_EQ(first.size, std::pair(1000u, 200u));
  EXPECT_EQ(first.ask_host, std::pair(1000u, 200u));
  auto second = corrector.fit(2000, 100, 200, 200, 1000, 1000, std::nullopt);
  EXPECT_EQ(second.size, std::pair(1000u, 200u));
  EXPECT_FALSE(second.ask_host);
  // A size that fits clears the flag, so the next wrong one is reported again.
  EXPECT_FALSE(corrector.fit(500, 500, 200, 200, 1000, 1000, std::nullopt).ask_host);
  // The same size as at the start is asked for again, since the fitting 500 × 500 ended the run.
  EXPECT_TRUE(corrector.fit(2000, 100, 200, 200, 1000, 1000, std::nullopt).ask_host);
}

TEST(EditorBridge, IdleClockStepsAreCappedAndStopWhenStopped) {
  // The clock reads this variable by reference, so each `now +=` below is time passing.
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  IdleClock clock([&now] { return now; });
  // A clock that was not started gives no step at all, which differs from a step of zero.
  EXPECT_FALSE(clock.tick());
  clock.start();
  EXPECT_EQ(clock.tick(), 0ns);
  now += 2s;
  // The 2 s gap is cut to 100 ms. The rest is dropped, not carried over, as the next tick gives
  // exactly 30 ms.
  EXPECT_EQ(clock.tick(), 100ms);
  now += 30ms;
  EXPECT_EQ(clock.tick(), 30ms);
  clock.stop();
  now += 10ms;
  EXPECT_FALSE(clock.tick());
  clock.start();
  now += 1s;
  // The second passed after start, yet the step is zero: the first tick after a start sets the
  // base from which later ones measure.
  EXPECT_EQ(clock.tick(), 0ns);
}

TEST(EditorBridge, TestParamsContextAnswersFromTheSet) {
  auto params = std::make_shared<testing::TestParams>(
      std::vector<FloatParam>{testing::TestParams::linear(7, "gain", 0.0, 10.0, 2.5)});
  BasicPluginContext<testing::TestParams> context = for_test_params(params);
  const EditorBridge& bridge = *context.bridge;
  EXPECT_EQ(context.params, params);
  EXPECT_FALSE(context.task_spawners);

  // Normalized is the plain value's place in its range: 2.5 in 0 … 10 gives 0.25.
  EXPECT_DOUBLE_EQ(bridge.get_param(7), 0.25);
  EXPECT_DOUBLE_EQ(bridge.get_param_plain(7), 2.5);
  EXPECT_EQ(bridge.format_param(7), *params->format_value(7, 2.5));
  // An unknown id gets fixed fallbacks instead of an error: 0.5 normalized, 0.0 plain and "0.00"
  // as text.
  EXPECT_DOUBLE_EQ(bridge.get_param(99), 0.5);
  EXPECT_DOUBLE_EQ(bridge.get_param_plain(99), 0.0);
  EXPECT_EQ(bridge.format_param(99), "0.00");
  // Longer than the result, so leftover characters would show if the buffer were not replaced
  // whole.
  std::string buffer = "something longer";
  bridge.format_param_into(99, buffer);
  EXPECT_EQ(buffer, "0.00");

  // Edits through this bridge do not reach the set: the plain value stays 2.5, not 10.
  bridge.set_param(7, 1.0);
  EXPECT_DOUBLE_EQ(*params->get_plain(7), 2.5);
  EXPECT_FALSE(bridge.request_resize(800, 600));
  EXPECT_EQ(bridge.get_meter(0x1000000), 0.0f);
  EXPECT_TRUE(bridge.get_state().empty());

  TransportInfo expected;
  expected.tempo = 120.0;
  expected.position_samples = 96000;
  // The fields agree with each other: 4 beats at 120 per minute last 2 s, which makes 96000
  // samples at 48 kHz.
  expected.position_beats = 4.0;
  expected.time_sig_numerator = 4;
  expected.time_sig_denominator = 4;
  expected.playing = true;
  EXPECT_EQ(bridge.transport(), expected);
}

TEST(EditorBridge, ClosureBridgeCallsTheHostsCallables) {
  std::vector<std::string> calls;
  // Ids and values share one double parameter, and the stream prints them without trailing zeros:
  // 3 gives "begin 3".
  auto record = [&calls](const char* what, double value) {
    std::ostringstream text;
    text << what << " " << value;
    calls.push_back(text.str());
  };
  BridgeClosures c;
  c.begin_edit = [&](std::uint32_t id) { record("begin", id); };
  // The id is left out of the log, so the entry reads "set 0.5".
  c.set_param = [&](std::uint32_t, double v) { record("set", v); };
  c.end_edit = [&](std::uint32_t id) { record("end", id); };
  c.request_resize = [](std::uint32_t w, std::uint32_t h) { return w != 0 && h != 0; };
  c.get_param = [](std::uint32_t) { return 0.75; };
  c.get_param_plain = [](std::uint32_t) { return 3.0; };
  c.format_param = [](std::uint32_t id) { return std::to_string(id); };
  c.get_meter = [](std::uint32_t) { return 0.5f; };
  c.get_state = [] { return std::vector<std::uint8_t>{1, 2}; };
  c.set_state = [&](const std::vector<std::uint8_t>& b) { record("state", double(b.size())); };
  c.transport = [] { return std::optional<TransportInfo>(); };
  auto params = std::make_shared<testing::TestParams>();
  // The closures move into the context but still refer to calls and record, which must outlive it.
  PluginContext context = from_closures(std::move(c), params);
  const EditorBridge& bridge = *context.bridge;

  bridge.begin_edit(3);
  bridge.set_param(3, 0.5);
  bridge.end_edit(3);
  bridge.set_state({9, 9, 9});
  // One log for four callables checks their order too; "state 3" is the number of bytes passed.
  EXPECT_EQ(calls, (std::vector<std::string>{"begin 3", "set 0.5", "end 3", "state 3"}));
  EXPECT_TRUE(bridge.request_resize(10, 10));
  EXPECT_FALSE(bridge.request_resize(0, 10));
  EXPECT_EQ(bridge.get_param(1), 0.75);
  EXPECT_EQ(bridge.get_param_plain(1), 3.0);
  std::string out = "old text";
  bridge.format_param_into(42, out);
  EXPECT_EQ(out, "42");
  EXPECT_EQ(bridge.get_meter(0), 0.5f);
  EXPECT_EQ(bridge.get_state(), (std::vector<std::uint8_t>{1, 2}));
  // The empty optional from the closure comes through as it is, with no default transport put in
  // its place.
  EXPECT_FALSE(bridge.transport());
  EXPECT_FALSE(context.task_spawners);
}

}  // namespace
}  // namespace varne
