// The component's host notifications: parameter values, gestures and latency changes of an
// instance towards the host's listeners, and the gesture bindings of a version 3 extension.

#include "framework/au/host_notify.h"
#include "framework/au/platform/vau_platform.h"
#include "framework/au/shim/host_notify_install.h"
#include "framework/au/shim/notify_exports.h"
#include "framework/au/shim/shim_registry.h"
#include "framework/au/shim/v3_gestures.h"

namespace {

// Constant-initialised: the library's constructor may run before any dynamic initialiser.
constinit varne::au::V3GestureTable g_v3_gestures;

void notify_event(std::uint32_t type, vau_unit unit, std::uint32_t id) {
  const vau_event event{type, unit, id, VAU_SCOPE_GLOBAL, 0};
  vau_event_notify(&event);
}

}  // namespace

extern "C" {

void varne_au_v2_host_set_param(void* ctx, uint32_t id, float value) {
  vau_unit unit = varne::au::host_unit_of(ctx);
  if (unit == nullptr) return;
  // Comes back through the component's SetParameter, which sets the value again; this thread is
  // never the render thread, so nothing is queued.
  vau_unit_set_parameter(unit, id, VAU_SCOPE_GLOBAL, 0, value, 0);
  notify_event(VAU_EVENT_PARAMETER_VALUE, unit, id);
}

void varne_au_v2_host_begin_param_gesture(void* ctx, uint32_t id) {
  if (vau_unit unit = varne::au::host_unit_of(ctx)) notify_event(VAU_EVENT_BEGIN_GESTURE, unit, id);
}

void varne_au_v2_host_end_param_gesture(void* ctx, uint32_t id) {
  if (vau_unit unit = varne::au::host_unit_of(ctx)) notify_event(VAU_EVENT_END_GESTURE, unit, id);
}

void varne_au_v2_host_latency_changed(void* ctx) {
  if (vau_unit unit = varne::au::host_unit_of(ctx)) {
    notify_event(VAU_EVENT_PROPERTY_CHANGE, unit, VAU_PROP_LATENCY);
  }
}

void varne_au_v3_host_bind(void* ctx, void* user, VarneAuV3GestureFn fn) {
  g_v3_gestures.bind(ctx, user, fn);
}

void varne_au_v3_host_unbind(void* ctx) { g_v3_gestures.unbind(ctx); }

void varne_au_v3_host_gesture(void* ctx, uint32_t id, uint32_t kind, float value) {
  g_v3_gestures.gesture(ctx, id, kind, value);
}

}  // extern "C"

namespace varne::au {

void install_shim_host_notify() {
  install_host_notify(HostNotify{
      .set_param = &varne_au_v2_host_set_param,
      .begin_gesture = &varne_au_v2_host_begin_param_gesture,
      .end_gesture = &varne_au_v2_host_end_param_gesture,
      .latency_changed = &varne_au_v2_host_latency_changed,
      .v3_gesture = &varne_au_v3_host_gesture,
  });
}

}  // namespace varne::au
