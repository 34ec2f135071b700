// The host's side of the component interface: opening an instance from its factory, and calling
// its selectors through Lookup.

#include <utility>

#include "framework/au/platform/vau_platform.h"

// Opens component instances and forwards host requests to them. vau_unit_new asks a factory for an
// instance, wraps it with its description in this handle and runs open; vau_unit_dispose runs
// close and frees the handle. In between, the typed wrappers go through call, which asks the
// instance for the selector's function and invokes it with the instance as self. No lock or state
// flag guards a handle, so the caller must order the requests itself and drop the handle once it
// is disposed.
struct vau_unit_s {
  // Not deleted here: the instance frees itself in close, so this pointer is dead after that call.
  vau_plugin_interface* instance;
  // A copy, so the caller's description need not outlive vau_unit_new.
  vau_component_description description;
};

namespace {

// Looks the selector up and calls it; a missing function answers "unimplemented".
template <class Fn, class... Args>
vau_status call(vau_unit unit, int16_t selector, Args... args) {
  // Lookup also answers null for a null unit or instance, so the test below covers the dereference
  // of unit as well.
  vau_method method = vau_unit_lookup(unit, selector);
  if (!method) return VAU_ERR_UNIMPLEMENTED;
  // The compiler checks args against Fn, but the cast hides whether Fn fits the selector's real
  // function. Selector and type must therefore change together.
  return reinterpret_cast<Fn>(method)(unit->instance, args...);
}

}  // namespace

extern "C" {

vau_status vau_unit_new(vau_factory_fn factory, const vau_component_description* description,
                        vau_unit* unit) {
  if (!unit) return VAU_ERR_FAILED_INITIALIZATION;
  *unit = nullptr;
  if (!factory || !description) return VAU_ERR_FAILED_INITIALIZATION;
  vau_plugin_interface* instance = factory(description);
  if (!instance) return VAU_ERR_FAILED_INITIALIZATION;
  // The handle has to exist before open runs, because open receives it. The caller's *unit stays
  // null until open has succeeded.
  auto* handle = new vau_unit_s{instance, *description};
  // An instance without open counts as a failed one and takes the same cleanup path.
  const vau_status status = instance->open ? instance->open(instance, handle)
                                           : VAU_ERR_FAILED_INITIALIZATION;
  if (status != VAU_OK) {
    // The instance frees itself in Close, also after a failed Open.
    if (instance->close) instance->close(instance);
    delete handle;
    return status;
  }
  *unit = handle;
  return VAU_OK;
}

void vau_unit_dispose(vau_unit unit) {
  if (!unit) return;
  // Close comes before the delete: the instance was given this handle in open and may still use it
  // while closing. The status of close is dropped.
  if (unit->instance && unit->instance->close) unit->instance->close(unit->instance);
  delete unit;
}

vau_plugin_interface* vau_unit_instance(vau_unit unit) { return unit ? unit->instance : nullptr; }

// The pointer leads into the handle itself, so it is valid only until vau_unit_dispose.
const vau_component_description* vau_unit_description(vau_unit unit) {
  return unit ? &unit->description : nullptr;
}

// Null covers a null unit, an instance without lookup and an unknown selector alike; through call,
// all three become VAU_ERR_UNIMPLEMENTED.
vau_method vau_unit_lookup(vau_unit unit, int16_t selector) {
  if (!unit || !unit->instance || !unit->instance->lookup) return nullptr;
  return unit->instance->lookup(selector);
}

vau_status vau_unit_initialize(vau_unit unit) {
  return call<vau_initialize_fn>(unit, VAU_SEL_INITIALIZE);
}

vau_status vau_unit_uninitialize(vau_unit unit) {
  return call<vau_uninitialize_fn>(unit, VAU_SEL_UNINITIALIZE);
}

vau_status vau_unit_get_property_info(vau_unit unit, uint32_t property, uint32_t scope,
                                      uint32_t element, uint32_t* size, bool* writable) {
  return call<vau_get_property_info_fn>(unit, VAU_SEL_GET_PROPERTY_INFO, property, scope, element,
                                        size, writable);
}

// The size goes by pointer, so the component can write it back; vau_unit_set_property passes it by
// value.
vau_status vau_unit_get_property(vau_unit unit, uint32_t property, uint32_t scope,
                                 uint32_t element, void* data, uint32_t* size) {
  return call<vau_get_property_fn>(unit, VAU_SEL_GET_PROPERTY, property, scope, element, data,
                                   size);
}

vau_status vau_unit_set_property(vau_unit unit, uint32_t property, uint32_t scope,
                                 uint32_t element, const void* data, uint32_t size) {
  return call<vau_set_property_fn>(unit, VAU_SEL_SET_PROPERTY, property, scope, element, data,
                                   size);
}

vau_status vau_unit_get_parameter(vau_unit unit, uint32_t parameter, uint32_t scope,
                                  uint32_t element, float* value) {
  return call<vau_get_parameter_fn>(unit, VAU_SEL_GET_PARAMETER, parameter, scope, element,
                                    value);
}

vau_status vau_unit_set_parameter(vau_unit unit, uint32_t parameter, uint32_t scope,
                                  uint32_t element, float value, uint32_t offset) {
  return call<vau_set_parameter_fn>(unit, VAU_SEL_SET_PARAMETER, parameter, scope, element, value,
                                    offset);
}

vau_status vau_unit_reset(vau_unit unit, uint32_t scope, uint32_t element) {
  return call<vau_reset_fn>(unit, VAU_SEL_RESET, scope, element);
}

vau_status vau_unit_add_property_listener(vau_unit unit, uint32_t property,
                                          vau_property_listener_fn proc, void* user) {
  return call<vau_add_property_listener_fn>(unit, VAU_SEL_ADD_PROPERTY_LISTENER, property, proc,
                                            user);
}

vau_status vau_unit_remove_property_listener(vau_unit unit, uint32_t property,
                                             vau_property_listener_fn proc, void* user) {
  return call<vau_remove_property_listener_fn>(unit, VAU_SEL_REMOVE_PROPERTY_LISTENER_WITH_DATA,
                                               property, proc, user);
}

// Runs on the calling thread and repeats the selector lookup on each call, as nothing is cached in
// the handle. Flags and buffers reach the component as the caller gave them.
vau_status vau_unit_render(vau_unit unit, uint32_t* action_flags, const vau_time_stamp* time_stamp,
                           uint32_t bus, uint32_t frames, vau_buffer_list* buffers) {
  return call<vau_render_selector_fn>(unit, VAU_SEL_RENDER, action_flags, time_stamp, bus, frames,
                                      buffers);
}

vau_status vau_unit_add_render_notify(vau_unit unit, vau_render_fn proc, void* user) {
  return call<vau_add_render_notify_fn>(unit, VAU_SEL_ADD_RENDER_NOTIFY, proc, user);
}

vau_status vau_unit_remove_render_notify(vau_unit unit, vau_render_fn proc, void* user) {
  return call<vau_remove_render_notify_fn>(unit, VAU_SEL_REMOVE_RENDER_NOTIFY, proc, user);
}

// The event array is passed on without a copy, so it must stay valid at least for the call.
vau_status vau_unit_schedule_parameters(vau_unit unit, const vau_parameter_event* events,
                                        uint32_t count) {
  return call<vau_schedule_parameters_fn>(unit, VAU_SEL_SCHEDULE_PARAMETERS, events, count);
}

vau_status vau_unit_midi_event(vau_unit unit, uint32_t status, uint32_t data1, uint32_t data2,
                               uint32_t offset) {
  return call<vau_midi_event_fn>(unit, VAU_SEL_MIDI_EVENT, status, data1, data2, offset);
}

vau_status vau_unit_sysex(vau_unit unit, const uint8_t* data, uint32_t length) {
  return call<vau_sysex_fn>(unit, VAU_SEL_SYSEX, data, length);
}

}  // extern "C"
