#pragma once

#include "framework/ui/gui/shell_handler.h"

namespace dobrix::varne_standalone::windowed {

// The handler of the view below the menu strip that holds the editor's child view. The shell
// drives only the window's direct children, so this one passes frames and keys on to the views
// inside it; with centring on, a new size re-centres them.
class EditorArea final : public varne::ShellHandler {
 public:
  varne::EventAnswer on_event(varne::ShellView& view, const varne::ShellEvent& event) override;
  void on_frame(varne::ShellView& view) override;

  bool center_children = false;
};

}  // namespace dobrix::varne_standalone::windowed
