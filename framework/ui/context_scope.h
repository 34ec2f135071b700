#pragma once

#include <mutex>

struct ImGuiContext;

namespace varne {

// Makes an ImGui context current for one entry point and restores the previous one after it.
// ImGui's current context is a process-wide pointer and screenshots may run on another thread,
// so every scope holds one process-wide recursive mutex (nested scopes on a thread are fine).
class ContextScope {
 public:
  explicit ContextScope(ImGuiContext* context);
  ~ContextScope();
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  ImGuiContext* previous_;
};

}  // namespace varne
