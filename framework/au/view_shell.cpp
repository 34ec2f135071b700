#include "framework/au/view_shell.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "framework/au/platform/vau_platform.h"
#include "framework/ui/offscreen_shell.h"
#include "framework/utils/log.h"

namespace varne::au {
namespace {

constexpr std::uint64_t kFrameIntervalNs = 15'000'000;

// A stand-in window's drawing surface and the timer that runs its frames.
struct ViewShell {
  std::unique_ptr<OffscreenShellHost> host;
  vau_timer* timer = nullptr;
};

void view_shell_tick(vau_timer*, void* context) {
  try {
    static_cast<ViewShell*>(context)->host->frame();
  } catch (const std::exception& fault) {
    log::error("varne-au", std::string("editor frame failed: ") + fault.what());
  }
}

// The newest child's picture: the editor that opened last.
bool view_shell_read(void* context, std::uint32_t* width, std::uint32_t* height,
                     std::uint8_t** rgba) {
  OffscreenShellHost& host = *static_cast<ViewShell*>(context)->host;
  const auto& children = host.content().children();
  if (children.empty()) return false;
  std::optional<RgbaImage> image = host.read_child(*children.back());
  if (!image) return false;
  auto* block = static_cast<std::uint8_t*>(vau_alloc(image->pixels.size()));
  if (block == nullptr) return false;
  std::memcpy(block, image->pixels.data(), image->pixels.size());
  *width = image->width;
  *height = image->height;
  *rgba = block;
  return true;
}

void view_shell_dispose(void* context) {
  auto* shell = static_cast<ViewShell*>(context);
  vau_timer_invalidate(shell->timer);
  shell->timer = nullptr;
  // An editor still open here keeps its child view, which it closes later (a host may free the
  // window first): the surface stays, without frames, for as long as the process.
  if (shell->host->content().children().empty()) delete shell;
}

ViewShell* attach_view_shell(vau_window* window, const vau_rect& frame) {
  const vau_window_backing* backing = vau_window_get_backing(window);
  if (backing != nullptr) {
    return backing->read_pixels == &view_shell_read ? static_cast<ViewShell*>(backing->context)
                                                    : nullptr;
  }
  std::string error;
  auto host = OffscreenShellHost::create(frame.width, frame.height, &error);
  if (!host) {
    log::error("varne-au", "no surface for the editor: " + error);
    return nullptr;
  }
  auto* shell = new ViewShell{std::move(host), nullptr};
  shell->timer = vau_timer_start(kFrameIntervalNs, &view_shell_tick, shell, nullptr);
  const vau_window_backing ours{shell, &view_shell_read, &view_shell_dispose};
  vau_window_set_backing(window, &ours);
  return shell;
}

}  // namespace

ParentWindow shell_parent_for_view(void* view) {
  auto* v = static_cast<vau_view*>(view);
  vau_window* window = vau_view_window(v);
  if (window == nullptr) return ParentWindow::foreign(view);
  ViewShell* shell = attach_view_shell(window, vau_view_frame(v));
  if (shell == nullptr) return ParentWindow::foreign(view);
  return ParentWindow::shell(&shell->host->content());
}

}  // namespace varne::au
