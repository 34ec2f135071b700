#pragma once

#include <cstdint>

#include "framework/au/platform/vau_platform.h"
#include "framework/au/shim/au_shim_instance.h"
#include "framework/au/shim/au_shim_process.h"

namespace varne::au_shim {

// The component factory over a process object: one zeroed instance with its packet list and
// system-exclusive scratch, or null when any allocation fails.
vau_plugin_interface* varne_au_v2_factory_bridge(ShimProcess& process,
                                                 const vau_component_description* description);

// The format an instance starts with on each bus: 32-bit float, non-interleaved.
vau_stream_format canonical_format(double rate, std::uint32_t channels);

// The selectors (the instance is the pointer the factory returned).
vau_status au_v2_initialize(void* self);
vau_status au_v2_uninitialize(void* self);
vau_status au_v2_reset(void* self, std::uint32_t scope, std::uint32_t element);
vau_status au_v2_get_property_info(void* self, std::uint32_t property, std::uint32_t scope,
                                   std::uint32_t element, std::uint32_t* size, bool* writable);
vau_status au_v2_get_property(void* self, std::uint32_t property, std::uint32_t scope,
                              std::uint32_t element, void* data, std::uint32_t* size);
vau_status au_v2_set_property(void* self, std::uint32_t property, std::uint32_t scope,
                              std::uint32_t element, const void* data, std::uint32_t size);
vau_status au_v2_get_parameter(void* self, std::uint32_t parameter, std::uint32_t scope,
                               std::uint32_t element, float* value);
vau_status au_v2_set_parameter(void* self, std::uint32_t parameter, std::uint32_t scope,
                               std::uint32_t element, float value, std::uint32_t offset);
vau_status au_v2_add_property_listener(void* self, std::uint32_t property,
                                       vau_property_listener_fn proc, void* user);
vau_status au_v2_remove_property_listener_with_data(void* self, std::uint32_t property,
                                                    vau_property_listener_fn proc, void* user);
vau_status au_v2_render(void* self, std::uint32_t* action_flags, const vau_time_stamp* time_stamp,
                        std::uint32_t bus, std::uint32_t frames, vau_buffer_list* buffers);
vau_status au_v2_add_render_notify(void* self, vau_render_fn proc, void* user);
vau_status au_v2_remove_render_notify(void* self, vau_render_fn proc, void* user);
vau_status au_v2_schedule_parameters(void* self, const vau_parameter_event* events,
                                     std::uint32_t count);
vau_status au_v2_midi_event(void* self, std::uint32_t status, std::uint32_t data1,
                            std::uint32_t data2, std::uint32_t offset);
vau_status au_v2_sysex(void* self, const std::uint8_t* data, std::uint32_t length);

// Tells every listener of the property.
void notify_listeners(AuShimInstance& instance, std::uint32_t property);

// The factory presets, built once per instance from the callback table; a count of 0 is asked
// again next time.
std::uint32_t ensure_factory_presets(AuShimInstance& instance);

// The calling thread's id, as Render records it.
std::uint64_t current_thread_id();

}  // namespace varne::au_shim
