// Views: counted objects with a class's behaviour table, a frame, a window and the class's own
// properties; host-made window stand-ins; weak handles; and the registry of view classes.

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "framework/au/platform/vau_platform.h"

struct vau_weak_cell;

struct vau_view {
  std::atomic<long> refs{1};
  const vau_view_vtable* vtable = nullptr;
  vau_rect frame{};
  vau_window* window = nullptr;
  vau_weak_cell* cell = nullptr;  // made by the first weak handle
  void* props = nullptr;
};

struct vau_window {
  bool has_backing = false;
  vau_window_backing backing{};
};

// What weak handles of one view share: the view while it lives, and how many handles point here.
struct vau_weak_cell {
  vau_view* view = nullptr;
  long handles = 0;
};

struct vau_weak {
  vau_weak_cell* cell;
};

namespace {

// One lock for every weak cell: loading a handle must not race the view's last release.
std::mutex& weak_lock() {
  static auto* m = new std::mutex;
  return *m;
}

struct ClassRegistry {
  std::mutex lock;
  std::map<std::string, vau_view_class> classes;
};

ClassRegistry& registry() {
  static auto* r = new ClassRegistry;
  return *r;
}

}  // namespace

extern "C" {

vau_view* vau_view_new(const vau_view_vtable* vtable, vau_rect frame, size_t props_size) {
  auto* view = new vau_view;
  view->vtable = vtable;
  view->frame = frame;
  if (props_size > 0) view->props = std::calloc(1, props_size);
  return view;
}

vau_view* vau_view_retain(vau_view* view) {
  if (view) view->refs.fetch_add(1, std::memory_order_relaxed);
  return view;
}

void vau_view_release(vau_view* view) {
  if (!view) return;
  {
    // Under the weak lock, so that a weak load either takes its count first or finds no view.
    std::lock_guard guard(weak_lock());
    if (view->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (view->cell) {
      view->cell->view = nullptr;
      if (view->cell->handles == 0) delete view->cell;
    }
  }
  if (view->vtable && view->vtable->dealloc) view->vtable->dealloc(view);
  std::free(view->props);
  delete view;
}

long vau_view_retain_count(const vau_view* view) {
  return view ? view->refs.load(std::memory_order_acquire) : 0;
}

void* vau_view_props(vau_view* view) { return view ? view->props : nullptr; }

vau_rect vau_view_frame(const vau_view* view) { return view ? view->frame : vau_rect{}; }

vau_window* vau_view_window(const vau_view* view) { return view ? view->window : nullptr; }

void vau_view_base_set_frame_size(vau_view* view, double width, double height) {
  if (!view) return;
  view->frame.width = width;
  view->frame.height = height;
}

void vau_view_set_frame_size(vau_view* view, double width, double height) {
  if (!view) return;
  if (view->vtable && view->vtable->set_frame_size) {
    view->vtable->set_frame_size(view, width, height);
  } else {
    vau_view_base_set_frame_size(view, width, height);
  }
}

void vau_view_move_to_window(vau_view* view, vau_window* window) {
  if (!view) return;
  view->window = window;
  if (view->vtable && view->vtable->did_move_to_window) view->vtable->did_move_to_window(view);
}

vau_window* vau_window_new(void) { return new vau_window; }

void vau_window_free(vau_window* window) {
  vau_window_set_backing(window, nullptr);
  delete window;
}

void vau_window_set_backing(vau_window* window, const vau_window_backing* backing) {
  if (!window) return;
  vau_window_backing old = window->backing;
  bool had = std::exchange(window->has_backing, backing != nullptr);
  window->backing = backing ? *backing : vau_window_backing{};
  if (had && old.dispose) old.dispose(old.context);
}

const vau_window_backing* vau_window_get_backing(const vau_window* window) {
  return window && window->has_backing ? &window->backing : nullptr;
}

bool vau_window_read_pixels(vau_window* window, uint32_t* width, uint32_t* height,
                            uint8_t** rgba) {
  const vau_window_backing* backing = vau_window_get_backing(window);
  if (!backing || !backing->read_pixels || !width || !height || !rgba) return false;
  return backing->read_pixels(backing->context, width, height, rgba);
}

vau_weak* vau_weak_new(vau_view* view) {
  std::lock_guard guard(weak_lock());
  vau_weak_cell* cell = nullptr;
  if (view) {
    if (!view->cell) view->cell = new vau_weak_cell{view, 0};
    cell = view->cell;
  } else {
    cell = new vau_weak_cell{nullptr, 0};
  }
  ++cell->handles;
  return new vau_weak{cell};
}

vau_view* vau_weak_load(vau_weak* weak) {
  if (!weak) return nullptr;
  std::lock_guard guard(weak_lock());
  vau_view* view = weak->cell->view;
  if (view) view->refs.fetch_add(1, std::memory_order_relaxed);
  return view;
}

void vau_weak_free(vau_weak* weak) {
  if (!weak) return;
  {
    std::lock_guard guard(weak_lock());
    vau_weak_cell* cell = weak->cell;
    if (--cell->handles == 0 && !cell->view) delete cell;
  }
  delete weak;
}

bool vau_class_register(const char* name, const vau_view_class* view_class) {
  if (!name || !view_class) return false;
  ClassRegistry& r = registry();
  std::lock_guard guard(r.lock);
  return r.classes.emplace(name, *view_class).second;
}

const vau_view_class* vau_class_lookup(const char* name) {
  if (!name) return nullptr;
  ClassRegistry& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.classes.find(name);
  // Entries are never removed and a map keeps its nodes in place.
  return it == r.classes.end() ? nullptr : &it->second;
}

}  // extern "C"
