#pragma once

// The plug-in library's C entry points and globals, as the component shim publishes them. Only
// these names leave the library (its version script lists them).

#include <stdint.h>

#include "framework/au/au_abi.h"

#define VARNE_AU_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Set once by the first registration; never freed or changed afterwards.
VARNE_AU_EXPORT extern const AuComponentDescriptor* g_descriptor;
VARNE_AU_EXPORT extern const AuCallbacks* g_callbacks;
VARNE_AU_EXPORT extern const AuParamDescriptor* g_param_descriptors;
VARNE_AU_EXPORT extern uint32_t g_num_params;

// The first call stores the records; later calls return at once.
VARNE_AU_EXPORT void varne_au_register_v2(const AuComponentDescriptor* descriptor,
                                          const AuCallbacks* callbacks,
                                          const AuParamDescriptor* params, uint32_t num_params);

// Builds and registers the records of the library's plug-in (defined by the plug-in library).
VARNE_AU_EXPORT void varne_au_init(void);

#ifdef __cplusplus
}
#endif
