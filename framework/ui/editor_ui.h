#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "framework/ui/plugin_context.h"
#include "framework/ui/ui_pass.h"

namespace varne {

// The user interface a plug-in hands to the editor host, over its own parameter type `P`. All
// calls come on the main thread with the editor's lock on the value held.
template <class P>
class EditorUi {
 public:
  virtual ~EditorUi() = default;
  // Draws one frame into the root region of the whole window.
  virtual void ui(Ui& root, const BasicPluginContext<P>& context) = 0;
  // Once per opening of the editor, before its view exists.
  virtual void opened(const BasicPluginContext<P>& context) = 0;
  // The host restored the plug-in's state.
  virtual void state_changed(const BasicPluginContext<P>& context) = 0;
};

// The hosted user interface behind its lock, as the editor, its window handler and the screenshot
// path reach it without knowing the plug-in's parameter type. Each call holds the lock for its
// length; an exception leaving the call releases it, and the lock stays usable.
class HostedUi {
 public:
  virtual ~HostedUi() = default;
  virtual void ui(Ui& root, const PluginContext& context) = 0;
  virtual void opened(const PluginContext& context) = 0;
  virtual void state_changed(const PluginContext& context) = 0;
};

template <class P>
class LockedEditorUi final : public HostedUi {
 public:
  explicit LockedEditorUi(std::unique_ptr<EditorUi<P>> value) : value_(std::move(value)) {}

  void ui(Ui& root, const PluginContext& context) override {
    std::lock_guard lock(mutex_);
    value_->ui(root, typed(context));
  }
  void opened(const PluginContext& context) override {
    std::lock_guard lock(mutex_);
    value_->opened(typed(context));
  }
  void state_changed(const PluginContext& context) override {
    std::lock_guard lock(mutex_);
    value_->state_changed(typed(context));
  }

  // Runs `f` on the value under the lock.
  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(*value_);
  }

 private:
  // The editor builds every context it passes here over its own parameter set of type P.
  static BasicPluginContext<P> typed(const PluginContext& context) {
    return {context.bridge, std::static_pointer_cast<P>(context.params), context.task_spawners};
  }

  std::mutex mutex_;
  std::unique_ptr<EditorUi<P>> value_;
};

}  // namespace varne
