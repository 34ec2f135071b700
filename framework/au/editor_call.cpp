/*
 * Counts how deep the current thread is in nested editor calls and keeps work back until the
 * outermost one ends. Depth and owed list belong to one thread, so no lock is taken.
 */
#include "framework/au/editor_call.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "framework/utils/thread_slot.h"

namespace varne::au {
namespace {

struct EditorCallsOfThread {
  int depth = 0;
  std::vector<std::function<void()>> owed;
};

EditorCallsOfThread& calls_of_thread() {
  static ThreadSlot<EditorCallsOfThread> calls;
  return calls.get();
}

}  // namespace

EditorCall::EditorCall() { ++calls_of_thread().depth; }

EditorCall::~EditorCall() {
  EditorCallsOfThread& calls = calls_of_thread();
  if (calls.depth == 1) {
    // Still inside while the owed work runs: what it asks joins the end of the list.
    for (std::size_t i = 0; i < calls.owed.size(); ++i) {
      // Moved out first: work() may append to owed, and a reallocation would otherwise destroy the
      // function while it runs.
      std::function<void()> work = std::move(calls.owed[i]);
      work();
    }
    calls.owed.clear();
  }
  --calls.depth;
}

bool EditorCall::inside() { return calls_of_thread().depth > 0; }

void EditorCall::after_outermost(std::function<void()> work) {
  if (inside()) {
    calls_of_thread().owed.push_back(std::move(work));
    return;
  }
  work();
}

}  // namespace varne::au
