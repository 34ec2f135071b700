// The editor's view for a host: the factory class that the Cocoa view property names, and the
// container view it makes, which opens the editor when it first enters a window, carries the
// editor's surface from window to window, and idles it at 60 Hz when the editor wants that.

#include "framework/au/shim/view_factory.h"

#include "framework/au/shim/notify_exports.h"
#include "framework/au/shim/shim_registry.h"
#include "framework/au/view_shell.h"

namespace varne::au {
namespace {

// Property ids of the framework context and the callback table.
constexpr std::uint32_t kPropContext = 64000;
constexpr std::uint32_t kPropCallbacks = 64001;

ContainerProps& props_of(vau_view* view) {
  return *static_cast<ContainerProps*>(vau_view_props(view));
}

void stop_idle_timer(ContainerProps& props) {
  if (props.idle_timer != nullptr) vau_timer_invalidate(props.idle_timer);
  props.idle_timer = nullptr;
}

// The editor's size by slot 17; false unless both sides are non-zero.
bool editor_size(const AuCallbacks& table, void* ctx, std::uint32_t& width,
                 std::uint32_t& height) {
  width = 0;
  height = 0;
  if (table.gui_get_size == nullptr) return false;
  table.gui_get_size(ctx, &width, &height);
  return width != 0 && height != 0;
}

void container_set_frame_size(vau_view* view, double width, double height) {
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  if (container_ctx_live(view)) {
    ContainerProps& props = props_of(view);
    if (editor_size(*props.callbacks, props.plugin_ctx, w, h)) {
      vau_view_base_set_frame_size(view, w, h);
      return;
    }
  }
  vau_view_base_set_frame_size(view, width, height);
}

void idle_tick(vau_timer* timer, void* context) {
  vau_view* view = vau_weak_load(static_cast<vau_weak*>(context));
  if (view == nullptr) {
    vau_timer_invalidate(timer);
    return;
  }
  if (container_ctx_live(view)) {
    ContainerProps& props = props_of(view);
    props.callbacks->gui_idle(props.plugin_ctx);
  }
  vau_view_release(view);
}

void idle_dispose(void* context) { vau_weak_free(static_cast<vau_weak*>(context)); }

// Tables of version 8 and later carry slot 37; earlier ones leave idling to the view.
bool wants_idle(vau_view* view) {
  ContainerProps& props = props_of(view);
  const AuCallbacks& table = *props.callbacks;
  bool tagged = (table.magic & VARNE_AU_CALLBACKS_TAG_MASK) ==
                (VARNE_AU_CALLBACKS_MAGIC & VARNE_AU_CALLBACKS_TAG_MASK);
  bool has_slot = tagged && (table.magic & 0xFFu) >= 8 && table.gui_wants_idle != nullptr;
  if (has_slot && container_ctx_live(view)) return table.gui_wants_idle(props.plugin_ctx) != 0;
  return true;
}

void container_did_move_to_window(vau_view* view) {
  ContainerProps& props = props_of(view);
  if (vau_view_window(view) == nullptr) {
    // Out of its window: the editor stays open in the view.
    follow_view_window(view);
    stop_idle_timer(props);
    return;
  }
  // The editor's surface goes with the container into its new window.
  if (props.editor_opened != 0 || container_ctx_live(view)) follow_view_window(view);
  if (props.editor_opened == 0 && container_ctx_live(view)) {
    props.editor_opened = 1;
    props.callbacks->gui_open(props.plugin_ctx, view);
  }
  bool idle = wants_idle(view);
  if (props.idle_timer == nullptr && idle && container_ctx_live(view) &&
      props.callbacks->gui_idle != nullptr) {
    // The timer holds the view weakly: a view that went away stops it.
    props.idle_timer =
        vau_timer_start(kIdleIntervalNs, &idle_tick, vau_weak_new(view), &idle_dispose);
  }
}

// The editor's surface goes with the container; an editor still open in it closes first.
void container_dealloc(vau_view* view) {
  stop_idle_timer(props_of(view));
  release_view_surface(view);
}

const vau_view_vtable& container_class() {
  static const vau_view_vtable table{&container_set_frame_size, &container_did_move_to_window,
                                     &container_dealloc};
  return table;
}

template <class T>
bool read_pointer_property(vau_unit unit, std::uint32_t property, T*& out) {
  out = nullptr;
  void* value = nullptr;
  std::uint32_t size = sizeof value;
  if (vau_unit_get_property(unit, property, VAU_SCOPE_GLOBAL, 0, &value, &size) != VAU_OK) {
    return false;
  }
  out = static_cast<T*>(value);
  return out != nullptr;
}

vau_view* factory_view_for_unit(vau_unit unit, double width, double height) {
  return view_for_unit(unit, width, height);
}

}  // namespace

bool container_ctx_live(vau_view* view) {
  ContainerProps& props = props_of(view);
  if (props.plugin_ctx == nullptr || props.callbacks == nullptr) return false;
  if (ctx_alive(props.plugin_ctx, props.ctx_token)) return true;
  // The instance is gone: never call its table again.
  props.plugin_ctx = nullptr;
  stop_idle_timer(props);
  return false;
}

vau_view* view_for_unit(vau_unit unit, double, double) {
  void* ctx = nullptr;
  const AuCallbacks* table = nullptr;
  if (!read_pointer_property(unit, kPropContext, ctx)) return nullptr;
  if (!read_pointer_property(unit, kPropCallbacks, table)) return nullptr;
  if (table->gui_has_editor == nullptr || table->gui_has_editor(ctx) == 0) return nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!editor_size(*table, ctx, width, height)) return nullptr;
  vau_view* view = vau_view_new(&container_class(), vau_rect{0.0, 0.0, double(width), double(height)},
                                sizeof(ContainerProps));
  ContainerProps& props = props_of(view);
  props.plugin_ctx = ctx;
  props.ctx_token = ctx_token(ctx);
  props.callbacks = table;
  return view;
}

void register_view_factory() {
  static const vau_view_class factory{0, &factory_view_for_unit};
  vau_class_register(kViewFactoryClassName, &factory);
}

}  // namespace varne::au

extern "C" const char* varne_au_view_factory_class_name(void) {
  return varne::au::kViewFactoryClassName;
}
