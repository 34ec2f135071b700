#pragma once

#include "framework/au/au_instance.h"

namespace varne::au {

// The editor hold of an instance: keeps the host's editor calls, the editor's own resize
// requests and the state-changed notices from overlapping. Nobody waits for it: whoever finds it
// taken answers a neutral value or leaves work for the holder. Releasing it first carries out a
// close that was asked meanwhile.
class GuiHold {
 public:
  // The hold when it was free; an empty one (false) when taken.
  static GuiHold try_take(AuInstance& instance);
  // Takes it without looking (opening the editor must not be refused).
  static GuiHold force(AuInstance& instance);

  GuiHold(GuiHold&& other) noexcept : instance_(std::exchange(other.instance_, nullptr)) {}
  GuiHold& operator=(GuiHold&&) = delete;
  ~GuiHold() { release(); }

  explicit operator bool() const { return instance_ != nullptr; }
  // Performs a deferred close, then frees the hold; nothing for an empty hold.
  void release();

 private:
  explicit GuiHold(AuInstance* instance) : instance_(instance) {}
  AuInstance* instance_;
};

// Closes the editor (when one was built) and stops the idle clock; the editor object is kept.
void au_close_editor(AuInstance& instance);

}  // namespace varne::au
