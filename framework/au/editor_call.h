#pragma once

#include <functional>

namespace varne::au {

// One call the editor is inside on this thread: a frame of its view, one of its calls to the
// host (a gesture, a resize), or a slot or notice that holds it. A host may do anything from
// inside such a call, also close the editor or free what the call still uses; closing and
// freeing asked meanwhile wait for the end of the thread's outermost call. Nobody waits for it.
class EditorCall {
 public:
  EditorCall();
  ~EditorCall();
  EditorCall(const EditorCall&) = delete;
  EditorCall& operator=(const EditorCall&) = delete;

  // Whether this thread is inside an editor call.
  static bool inside();
  // Runs `work` when this thread's outermost editor call ends, after the work asked before it;
  // at once outside one. The work must not throw; what it asks in turn runs after it.
  static void after_outermost(std::function<void()> work);
};

}  // namespace varne::au
