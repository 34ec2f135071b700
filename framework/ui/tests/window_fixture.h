/*
 * Runs a UiWindowHandler with no display, GPU or plugin host behind it: the window is fake, time
 * is a variable, and the host's bridge calls are lambdas that write to a log. A test runs one
 * frame with tick or passes an event with send, then reads the handler's fields and what the
 * fixture recorded. The clock, the closures, the renderer and the scripted interface all refer
 * back to the fixture's members, so a value changed between frames is what the next frame sees.
 */
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/params/testing/test_params.h"
#include "framework/ui/editor_ui.h"
#include "framework/ui/gui/testing/fake_shell_window.h"
#include "framework/ui/ui_window_handler.h"
#include "framework/ui/visuals.h"
#include "imgui.h"

namespace varne::testing {

// What the counting renderer saw.
struct RenderCounts {
  // Counts calls of the renderer factory, failed ones included, because it goes up before
  // fail_to_make is looked at.
  int made = 0;
  int renders = 0;
  int last_vertices = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> resizes;
  std::chrono::nanoseconds acquire{0};
  bool present = true;
  bool fail_to_make = false;
};

class CountingRenderer final : public FrameRenderer {
 public:
  // The counts belong to the fixture, so the totals carry on when the handler drops one renderer
  // and makes another.
  explicit CountingRenderer(RenderCounts& counts) : counts_(counts) {}
  bool render(const PassOutput& output) override {
    ++counts_.renders;
    // A pass without draw data sets this to 0, so a count left from an earlier frame cannot pass
    // for this one's.
    counts_.last_vertices = output.draw_data != nullptr ? output.draw_data->TotalVtxCount : 0;
    return counts_.present;
  }
  void resize(std::uint32_t width, std::uint32_t height) override {
    counts_.resizes.emplace_back(width, height);
  }
  std::chrono::nanoseconds last_acquire() const override { return counts_.acquire; }

 private:
  RenderCounts& counts_;
};

// A user interface that runs the test's body.
class ScriptedUi final : public EditorUi<TestParams> {
 public:
  // Held by reference, so a test can assign the fixture's body after the handler is built and the
  // next pass runs it.
  explicit ScriptedUi(std::function<void(Ui&)>& body) : body_(body) {}
  void ui(Ui& root, const BasicPluginContext<TestParams>&) override {
    if (body_) body_(root);
  }
  void opened(const BasicPluginContext<TestParams>&) override {}
  void state_changed(const BasicPluginContext<TestParams>&) override {}

 private:
  std::function<void(Ui&)>& body_;
};

// An editor window handler in a fake window, on a clock the test moves, painting with a
// counting renderer, over a host whose bridge calls are logged.
class WindowFixture {
 public:
  explicit WindowFixture(bool with_renderer = true) {
    counts.fail_to_make = !with_renderer;
    params = std::make_shared<TestParams>(std::vector<FloatParam>{
        TestParams::linear(1, "a", 0.0, 1.0, 0.0), TestParams::linear(2, "b", 0.0, 1.0, 0.0)});
    BridgeClosures closures;
    // These lambdas capture this, so the fixture must stay at one address while the handler lives.
    closures.request_resize = [this](std::uint32_t w, std::uint32_t h) {
      calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
      return true;
    };
    closures.get_param = [this](std::uint32_t id) {
      calls.push_back("get");
      // An id the test has not set is inserted as 0.0, the same as the starting param_values, so
      // it reads as unmoved.
      return host_values[id];
    };
    ShellView& added =
        window.content().add_child(std::make_unique<ShellView>(ShellView::Frame{0, 0, 640, 480}));
    view = &added;
    UiWindowSetup setup{
        .context = from_closures(std::move(closures), params),
        .toolkit_context = std::shared_ptr<UiContext>(new_ui_context()),
        .ui = std::make_shared<LockedEditorUi<TestParams>>(std::make_unique<ScriptedUi>(body)),
        .visuals = dark(),
        .font = std::nullopt,
        .size = {640, 480},
        .size_cell = std::make_shared<std::atomic<std::uint64_t>>(0),
        .scale = EditorScale(1.0),
        .opening_scale = 1.0,
        .min_size = {100, 100},
        .max_size = {1000, 1000},
        .aspect = std::nullopt,
        .param_ids = {1, 2},
        .param_values = {0.0, 0.0},
        .lost_flag = std::make_shared<std::atomic<bool>>(false),
        .now = [this] { return time; },
        .make_renderer = [this](
                             ShellView*, std::shared_ptr<UiContext>, std::uint32_t, std::uint32_t,
                             std::shared_ptr<std::atomic<bool>>) -> std::unique_ptr<FrameRenderer> {
          ++counts.made;
          if (counts.fail_to_make) return nullptr;
          return std::make_unique<CountingRenderer>(counts);
        },
    };
    auto made = UiWindowHandler::create(added, std::move(setup));
    // Taken before the move below, which leaves made null; the view then owns the handler.
    handler = made.get();
    added.set_handler(std::move(made));
  }

  void tick(std::chrono::nanoseconds step = std::chrono::milliseconds(15)) {
    // The clock moves before the frame runs, so afterwards time still holds the moment that frame
    // saw.
    time += step;
    handler->on_frame(*view);
  }
  EventAnswer send(const ShellEvent& event) { return view->send(event); }
  int get_calls() const {
    int n = 0;
    for (const auto& c : calls) n += c == "get";
    return n;
  }

  FakeShellWindow window{800, 600, 1.0};
  ShellView* view = nullptr;
  UiWindowHandler* handler = nullptr;
  std::shared_ptr<TestParams> params;
  std::function<void(Ui&)> body;
  RenderCounts counts;
  std::vector<std::string> calls;
  std::unordered_map<std::uint32_t, double> host_values;
  UiClock::time_point time{std::chrono::hours(1)};
};

}  // namespace varne::testing
