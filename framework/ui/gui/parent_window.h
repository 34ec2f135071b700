#pragma once

#include <cstdint>

namespace varne {

class ShellView;

// The host's parent handle for an editor. The shell kind carries a view of our window shell; the
// other kind stands for any native handle the shell cannot host a child in.
struct ParentWindow {
  enum class Kind : std::uint8_t { Shell, Foreign };

  Kind kind = Kind::Shell;
  void* handle = nullptr;

  static ParentWindow shell(ShellView* view) { return {Kind::Shell, view}; }
  static ParentWindow foreign(void* native) { return {Kind::Foreign, native}; }

  // The view of a shell parent, else null.
  ShellView* shell_view() const {
    return kind == Kind::Shell ? static_cast<ShellView*>(handle) : nullptr;
  }
  // The view of a shell parent; any other kind is a programming error (Panic).
  ShellView& require_shell_view() const;
};

}  // namespace varne
