#pragma once

// An editor for the framework side's tests that records what the host asks of it, and a binding
// of the fake runtime that builds it. What the editor does is set per test through
// `fake_editor_setup()`.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/au/au_instance.h"
#include "framework/au/tests/au_fake_runtime.h"
#include "framework/core/editor.h"
#include "framework/ui/gui/parent_window.h"
#include "framework/ui/gui/shell_handler.h"
#include "framework/ui/gui/shell_view.h"
#include "framework/ui/plugin_context.h"

namespace varne::au::testing {

struct FakeEditorSetup {
  std::uint32_t width = 800;
  std::uint32_t height = 600;
  bool resizable = true;
  bool wants_idle = false;
  // Asked through the bridge while the editor opens.
  std::optional<EditorSize> resize_while_opening;
  bool has_editor = true;
  // Set: the editor opens a child view in a shell parent, and this runs in each of its frames.
  std::function<void(const PluginContext&)> each_frame;
  // Runs inside set_size, as a host that watches the editor view's size would.
  std::function<void()> on_set_size;
  // Frames the child views ran, and child views alive.
  int frames = 0;
  int live_frame_views = 0;
  // What the editors did, in order ("open", "close", "state_changed", "set_size WxH", "idle").
  std::vector<std::string> log;
};

inline FakeEditorSetup& fake_editor_setup() {
  static FakeEditorSetup setup;
  return setup;
}

// The editor's child view: its frame runs the test's frame work, then counts itself.
class FakeFrameHandler final : public ShellHandler {
 public:
  explicit FakeFrameHandler(PluginContext context) : context_(std::move(context)) {
    ++fake_editor_setup().live_frame_views;
  }
  ~FakeFrameHandler() override { --fake_editor_setup().live_frame_views; }

  EventAnswer on_event(ShellView&, const ShellEvent&) override { return EventAnswer::Ignored; }
  void on_frame(ShellView&) override {
    if (fake_editor_setup().each_frame) fake_editor_setup().each_frame(context_);
    fake_editor_setup().frames = ++frames_;
  }

 private:
  PluginContext context_;
  int frames_ = 0;
};

class FakeEditor final : public Editor {
 public:
  FakeEditor() : size_{fake_editor_setup().width, fake_editor_setup().height} {}

  EditorSize size() const override { return size_; }
  void open(const ParentWindow& parent, const PluginContext& context) override {
    log("open");
    context_ = context;
    if (fake_editor_setup().each_frame && parent.shell_view() != nullptr) {
      auto child = std::make_unique<ShellView>();
      child->set_handler(std::make_unique<FakeFrameHandler>(context));
      child_ = &parent.shell_view()->add_child(std::move(child));
    }
    if (auto size = fake_editor_setup().resize_while_opening) {
      context.bridge->request_resize(size->first, size->second);
    }
  }
  void close() override {
    log("close");
    if (child_ != nullptr) child_->parent()->remove_child(std::exchange(child_, nullptr));
  }
  void idle(std::chrono::nanoseconds) override { log("idle"); }
  bool wants_idle() const override { return fake_editor_setup().wants_idle; }
  bool set_size(std::uint32_t width, std::uint32_t height) override {
    log("set_size " + std::to_string(width) + "x" + std::to_string(height));
    size_ = {width, height};
    if (fake_editor_setup().on_set_size) fake_editor_setup().on_set_size();
    return true;
  }
  bool can_resize() const override { return fake_editor_setup().resizable; }
  bool can_maximize() const override { return false; }
  EditorSize min_size() const override { return {400, 300}; }
  EditorSize max_size() const override { return {1600, 1200}; }
  std::optional<EditorSize> size_increment() const override { return std::nullopt; }
  std::optional<EditorSize> aspect_ratio() const override { return std::nullopt; }
  bool prefers_pow2() const override { return false; }
  void set_scale_factor(double) override {}
  void set_uses_system_scale(bool) override {}
  void state_changed() override { log("state_changed"); }
  std::optional<EditorScreenshot> screenshot(const std::shared_ptr<Params>&) override {
    return std::nullopt;
  }

  const std::optional<PluginContext>& context() const { return context_; }

 private:
  static void log(std::string what) { fake_editor_setup().log.push_back(std::move(what)); }
  EditorSize size_;
  std::optional<PluginContext> context_;
  ShellView* child_ = nullptr;  // in the parent it opened in, while open
};

// A binding over the fake runtime whose instances build a FakeEditor.
inline const AuRuntimeBinding& fake_editor_binding() {
  static const AuRuntimeBinding binding{
      "dobrix::__varne_runtime::__HotShellWrapper",
      []() -> std::unique_ptr<PluginRuntime> { return std::make_unique<FakeAuRuntime>(); },
      [](PluginRuntime&, double) { return std::uint32_t{0}; },
      [](PluginRuntime&) -> std::function<std::unique_ptr<Editor>()> {
        return []() -> std::unique_ptr<Editor> {
          if (!fake_editor_setup().has_editor) return nullptr;
          return std::make_unique<FakeEditor>();
        };
      },
      nullptr};
  return binding;
}

}  // namespace varne::au::testing
