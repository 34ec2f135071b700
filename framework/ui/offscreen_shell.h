#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/ui/gui/shell_host.h"
#include "framework/ui/gui/shell_view.h"
#include "framework/ui/offscreen_gl.h"
#include "framework/ui/rgba_image.h"

namespace varne {

// A window stand-in without any display: an OpenGL context on EGL's surfaceless platform and a
// content view that editors open their child views in, at 1.0 pixel per point. A host that has no
// real parent window (the plug-in library's views, tests) drives its frames itself and reads the
// children's pixels back. Main thread only.
class OffscreenShellHost final : public ShellHost {
 public:
  // A host whose content view is `width` × `height` points; none with the reason in `error` when
  // no OpenGL context can be had.
  static std::unique_ptr<OffscreenShellHost> create(double width, double height,
                                                    std::string* error);
  ~OffscreenShellHost() override;
  OffscreenShellHost(const OffscreenShellHost&) = delete;
  // Hosts alive in the process, each with its GL context: what a host that loses track of its
  // views would leave behind.
  static std::size_t live();
  OffscreenShellHost& operator=(const OffscreenShellHost&) = delete;

  ShellView& content() { return *content_; }

  double scale() const override { return 1.0; }
  bool visible() const override { return true; }
  void make_current() const override { gl_->make_current(); }
  void mark_damaged() override { damaged_ = true; }
  void request_close() override { close_requested_ = true; }

  // One frame as a shell window runs it: the content view's handler, then each child's (a child
  // closed by an earlier handler of the same frame is skipped).
  void frame();
  // The pixels a child view presented last (top row first); none before it presented anything.
  std::optional<RgbaImage> read_child(const ShellView& child) const;

  bool damaged() const { return damaged_; }
  bool close_requested() const { return close_requested_; }

 private:
  OffscreenShellHost() = default;

  std::unique_ptr<OffscreenGl> gl_;
  std::unique_ptr<ShellView> content_;
  bool damaged_ = true;
  bool close_requested_ = false;
};

}  // namespace varne
