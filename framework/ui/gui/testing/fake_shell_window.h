#pragma once

#include <memory>

#include "framework/ui/gui/shell_host.h"
#include "framework/ui/gui/shell_view.h"

namespace varne::testing {

// A window without a display or GL context, for driving view handlers in tests: its content
// view covers it, and visibility and scale are set by the test.
class FakeShellWindow final : public ShellHost {
 public:
  FakeShellWindow(double width, double height, double scale = 1.0)
      : scale_(scale),
        content_(std::make_unique<ShellView>(ShellView::Frame{0, 0, width, height})) {
    attach(*content_, this);
  }
  ~FakeShellWindow() override { content_.reset(); }

  ShellView& content() { return *content_; }

  double scale() const override { return scale_; }
  bool visible() const override { return visible_; }
  void make_current() const override {}
  void mark_damaged() override { ++damaged; }
  void request_close() override { close_requested = true; }

  void set_scale(double scale) { scale_ = scale; }
  void set_visible(bool visible) { visible_ = visible; }

  int damaged = 0;
  bool close_requested = false;

 private:
  double scale_;
  bool visible_ = true;
  std::unique_ptr<ShellView> content_;
};

}  // namespace varne::testing
