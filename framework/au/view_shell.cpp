#include "framework/au/view_shell.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>

#include "framework/au/editor_call.h"
#include "framework/au/platform/vau_platform.h"
#include "framework/ui/offscreen_shell.h"
#include "framework/utils/log.h"

namespace varne::au {
namespace {

constexpr std::uint64_t kFrameIntervalNs = 15'000'000;

struct ViewSurface {
  std::unique_ptr<OffscreenShellHost> host;
  vau_timer* timer = nullptr;     // runs while the surface backs a window
  vau_window* window = nullptr;   // the window this surface backs, null when none
  std::function<void()> before_release;
};

// Surfaces by container; main thread only. Never destroyed: a host may free views at exit.
std::unordered_map<void*, std::unique_ptr<ViewSurface>>& surfaces() {
  static auto* map = new std::unordered_map<void*, std::unique_ptr<ViewSurface>>;
  return *map;
}

ViewSurface* surface_of(void* view) {
  auto it = surfaces().find(view);
  return it == surfaces().end() ? nullptr : it->second.get();
}

void surface_tick(vau_timer*, void* context) {
  // The editor's frame is one of its calls: what the host closes or frees meanwhile, this
  // surface included, goes once the frame is over.
  EditorCall call;
  try {
    static_cast<ViewSurface*>(context)->host->frame();
  } catch (const std::exception& fault) {
    log::error("varne-au", std::string("editor frame failed: ") + fault.what());
  }
}

// The newest child's picture: the editor that opened last.
bool surface_read(void* context, std::uint32_t* width, std::uint32_t* height,
                  std::uint8_t** rgba) {
  OffscreenShellHost& host = *static_cast<ViewSurface*>(context)->host;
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

// The window let the surface go: it was freed, or another backing or none took its place.
void surface_dispose(void* context) {
  auto* surface = static_cast<ViewSurface*>(context);
  vau_timer_invalidate(surface->timer);
  surface->timer = nullptr;
  surface->window = nullptr;
}

void leave_window(ViewSurface& surface) {
  // A surface that still has a window is still its backing (a replaced one was told).
  if (surface.window != nullptr) vau_window_set_backing(surface.window, nullptr);
}

void enter_window(ViewSurface& surface, vau_window* window) {
  const vau_window_backing ours{&surface, &surface_read, &surface_dispose};
  vau_window_set_backing(window, &ours);
  surface.window = window;
  surface.timer = vau_timer_start(kFrameIntervalNs, &surface_tick, &surface, nullptr);
}

}  // namespace

void follow_view_window(void* view) {
  vau_window* window = vau_view_window(static_cast<vau_view*>(view));
  ViewSurface* surface = surface_of(view);
  if (surface != nullptr && surface->window == window) return;
  if (surface != nullptr) leave_window(*surface);
  if (window == nullptr) return;
  if (surface == nullptr) {
    const vau_rect frame = vau_view_frame(static_cast<vau_view*>(view));
    std::string error;
    auto host = OffscreenShellHost::create(frame.width, frame.height, &error);
    if (!host) {
      log::error("varne-au", "no surface for the editor: " + error);
      return;
    }
    auto made = std::make_unique<ViewSurface>();
    made->host = std::move(host);
    surface = made.get();
    surfaces().emplace(view, std::move(made));
  }
  enter_window(*surface, window);
}

void release_view_surface(void* view) {
  auto it = surfaces().find(view);
  if (it == surfaces().end()) return;
  std::unique_ptr<ViewSurface> surface = std::move(it->second);
  surfaces().erase(it);
  if (surface->before_release) surface->before_release();
  leave_window(*surface);
  // Inside an editor call the surface may still be running a frame: it goes after the call, and
  // after the close its release asked.
  if (EditorCall::inside()) {
    EditorCall::after_outermost([kept = std::shared_ptr<ViewSurface>(std::move(surface))] {});
  }
}

void on_view_surface_release(void* view, std::function<void()> before_release) {
  if (ViewSurface* surface = surface_of(view)) surface->before_release = std::move(before_release);
}

ParentWindow shell_parent_for_view(void* view) {
  ViewSurface* surface = surface_of(view);
  if (surface == nullptr) return ParentWindow::foreign(view);
  return ParentWindow::shell(&surface->host->content());
}

}  // namespace varne::au
