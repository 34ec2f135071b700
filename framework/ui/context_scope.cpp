/*
 * Swaps ImGui's current context under one lock.
 */
#include "framework/ui/context_scope.h"

#include "imgui.h"

namespace varne {
namespace {

std::recursive_mutex& imgui_mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace

// `lock_` is declared before `previous_`, so the mutex is held before the current context is read.
ContextScope::ContextScope(ImGuiContext* context)
    : lock_(imgui_mutex()), previous_(ImGui::GetCurrentContext()) {
  ImGui::SetCurrentContext(context);
}

ContextScope::~ContextScope() { ImGui::SetCurrentContext(previous_); }

}  // namespace varne
