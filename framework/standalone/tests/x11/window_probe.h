#pragma once

#include <functional>
#include <utility>

#include "framework/ui/gui/shell_view.h"
#include "framework/ui/gui/shell_window.h"

namespace dobrix::varne_standalone::windowed {

// Runs a script on each of the window's frames, and closes the window when it says so.
class Probe final : public varne::ShellHandler {
 public:
  using Script = std::function<bool(int frame)>;
  Probe(varne::ShellWindow& window, Script script) : window_(window), script_(std::move(script)) {}
  varne::EventAnswer on_event(varne::ShellView&, const varne::ShellEvent&) override {
    return varne::EventAnswer::Ignored;
  }
  void on_frame(varne::ShellView&) override {
    if (script_(++frame_)) window_.request_close();
  }

  // Adds a probe with the script to the window's content.
  static void add_to(varne::ShellWindow& window, Script script) {
    auto view = std::make_unique<varne::ShellView>(varne::ShellView::Frame{0, 0, 0, 0});
    view->set_handler(std::make_unique<Probe>(window, std::move(script)));
    window.content().add_child(std::move(view));
  }

 private:
  varne::ShellWindow& window_;
  Script script_;
  int frame_ = 0;
};

}  // namespace dobrix::varne_standalone::windowed
