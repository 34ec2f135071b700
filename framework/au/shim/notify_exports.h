#pragma once

// The component's exported host notifications, version 3 gesture bindings and view factory name.

#include <stdint.h>

#include "framework/au/shim/au_exports.h"

#ifdef __cplusplus
extern "C" {
#endif

// An instance's parameter value, gestures and latency change towards the host: the instance's
// context as the framework side knows it; an unknown context is ignored.
VARNE_AU_EXPORT void varne_au_v2_host_set_param(void* ctx, uint32_t id, float value);
VARNE_AU_EXPORT void varne_au_v2_host_begin_param_gesture(void* ctx, uint32_t id);
VARNE_AU_EXPORT void varne_au_v2_host_end_param_gesture(void* ctx, uint32_t id);
VARNE_AU_EXPORT void varne_au_v2_host_latency_changed(void* ctx);

// Kind 0 value change, 1 gesture begin, 2 gesture end; the value is the plain value.
typedef void (*VarneAuV3GestureFn)(void* user, uint32_t id, uint32_t kind, float value);

// 64 bindings of contexts to a version 3 extension's gesture function.
VARNE_AU_EXPORT void varne_au_v3_host_bind(void* ctx, void* user, VarneAuV3GestureFn fn);
VARNE_AU_EXPORT void varne_au_v3_host_unbind(void* ctx);
VARNE_AU_EXPORT void varne_au_v3_host_gesture(void* ctx, uint32_t id, uint32_t kind, float value);

// The name of the view factory class that the component's Cocoa view property names.
VARNE_AU_EXPORT const char* varne_au_view_factory_class_name(void);

#ifdef __cplusplus
}
#endif
