/*
 * Runs shell views without a window and reads their pixels back from GL. A host is counted once
 * its context and content view exist, and the destructor uses the presence of the content view to
 * undo that count. Frames pass through the content view, while reading works on whatever
 * framebuffer a child last presented.
 */
#include "framework/ui/offscreen_shell.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "framework/ui/gui/gl.h"

namespace varne {
namespace {

std::atomic<std::size_t> live_hosts{0};

}  // namespace

std::unique_ptr<OffscreenShellHost> OffscreenShellHost::create(double width, double height,
                                                               std::string* error) {
  std::unique_ptr<OffscreenGl> gl = OffscreenGl::create(error);
  if (!gl) return nullptr;
  std::unique_ptr<OffscreenShellHost> host(new OffscreenShellHost);
  host->gl_ = std::move(gl);
  host->content_ = std::make_unique<ShellView>(ShellView::Frame{0.0, 0.0, width, height});
  attach(*host->content_, host.get());
  live_hosts.fetch_add(1);
  return host;
}

OffscreenShellHost::~OffscreenShellHost() {
  if (content_) live_hosts.fetch_sub(1);
  // The views' handlers free their GL objects with the context current.
  if (content_) {
    gl_->make_current();
    content_.reset();
  }
}

std::size_t OffscreenShellHost::live() { return live_hosts.load(); }

void OffscreenShellHost::frame() {
  content_->run_frame();
  damaged_ = false;
}

std::optional<RgbaImage> OffscreenShellHost::read_child(const ShellView& child) const {
  std::uint32_t framebuffer = child.presented_framebuffer();
  std::uint32_t width = child.presented_width();
  std::uint32_t height = child.presented_height();
  // Framebuffer 0 means nothing was presented, and an empty size leaves no pixels to read.
  if (framebuffer == 0 || width == 0 || height == 0) return std::nullopt;
  gl_->make_current();
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  std::vector<std::uint8_t> rows(image.pixels.size());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  // Rows must arrive without padding, as the stride of width × 4 bytes below assumes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
               GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL keeps the bottom row first.
  std::size_t stride = std::size_t{width} * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    // With a height of 3, image row 0 comes from GL row 2, row 1 from row 1 and row 2 from row 0.
    std::memcpy(image.pixels.data() + y * stride, rows.data() + (height - 1 - y) * stride, stride);
  }
  return image;
}

}  // namespace varne
