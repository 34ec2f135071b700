#pragma once

#include "framework/au/au_instance.h"
#include "framework/au/editor_call.h"

namespace varne::au {

// The editor hold of an instance: keeps the host's editor calls, the editor's own resize
// requests and the state-changed notices from overlapping. Nobody waits for it: whoever finds it
// taken answers a neutral value or leaves work for the holder. Holding it is an editor call of
// this thread; releasing it hands a close asked meanwhile on another thread to the end of that
// call.
class GuiHold {
 public:
  // The hold when it was free; an empty one (false) when taken.
  static GuiHold try_take(AuInstance& instance);
  // Takes it without looking (opening the editor must not be refused).
  static GuiHold force(AuInstance& instance);

  GuiHold(const GuiHold&) = delete;
  GuiHold& operator=(const GuiHold&) = delete;
  ~GuiHold() { release(); }

  explicit operator bool() const { return instance_ != nullptr; }
  // Hands on a deferred close, then frees the hold; nothing for an empty hold.
  void release();

 private:
  explicit GuiHold(AuInstance* instance) : instance_(instance) {}
  EditorCall call_;
  AuInstance* instance_;
};

// Closes the editor (when one was built) and stops the idle clock; the editor object is kept.
void au_close_editor(AuGui& gui);

// The same where the host asks for it: at once outside editor calls of this thread; inside one,
// when the outermost one ended (once, however often asked meanwhile).
void au_close_editor_when_free(AuInstance& instance);

}  // namespace varne::au
