/* A component of a few lines: it answers GetProperty, SetParameter and Render, and writes down
 * what reached it in `vau_probe_log` for the host's tests. */
#include <stdlib.h>

#include "framework/au/platform/vau_platform.h"

/* Implements a small component whose handlers record their arguments in one exported global, which
   a host can read to see what arrived. The factory allocates an instance and fills in open, close
   and lookup; the host reaches the other handlers by asking lookup for a selector. Open stores the
   unit, and close frees the instance. The log is shared by all instances and written without a
   lock. A test casts the exported symbol to its own struct, so the fields and their order must
   match there. */
typedef struct vau_probe_log {
  vau_unit opened_with;
  int opens;
  int closes;
  uint32_t last_property;
  uint32_t last_parameter;
  float last_value;
  uint32_t last_frames;
} vau_probe_log;

/* Default visibility keeps the symbol findable by `dlsym` even when the library is built with
   hidden symbols. */
__attribute__((visibility("default"))) vau_probe_log vau_probe_log_record;

/* `base` must stay first: the factory returns its address, and the handlers cast that pointer back
   to the whole instance. */
typedef struct probe_instance {
  vau_plugin_interface base;
  vau_unit unit;
} probe_instance;

static vau_status probe_open(void* self, vau_unit unit) {
  ((probe_instance*)self)->unit = unit;
  vau_probe_log_record.opened_with = unit;
  ++vau_probe_log_record.opens;
  return VAU_OK;
}

/* Frees what the factory allocated, so `self` must not be used after this call. */
static vau_status probe_close(void* self) {
  ++vau_probe_log_record.closes;
  free(self);
  return VAU_OK;
}

/* `size` holds the buffer's capacity on entry and the bytes written on success. The property is
   logged even when the buffer is refused. */
static vau_status probe_get_property(void* self, uint32_t property, uint32_t scope,
                                     uint32_t element, void* data, uint32_t* size) {
  (void)self, (void)scope, (void)element;
  vau_probe_log_record.last_property = property;
  if (!data || !size || *size < sizeof(double)) return VAU_ERR_INVALID_PROPERTY_VALUE;
  *(double*)data = 44100.0;
  *size = sizeof(double);
  return VAU_OK;
}

static vau_status probe_set_parameter(void* self, uint32_t parameter, uint32_t scope,
                                      uint32_t element, float value, uint32_t offset) {
  (void)self, (void)scope, (void)element, (void)offset;
  vau_probe_log_record.last_parameter = parameter;
  vau_probe_log_record.last_value = value;
  return VAU_OK;
}

/* Adds the silence flag with OR, so flags set by the host survive, and leaves the buffers
   untouched. */
static vau_status probe_render(void* self, uint32_t* action_flags,
                               const vau_time_stamp* time_stamp, uint32_t bus, uint32_t frames,
                               vau_buffer_list* buffers) {
  (void)self, (void)time_stamp, (void)bus, (void)buffers;
  *action_flags |= VAU_RENDER_OUTPUT_IS_SILENCE;
  vau_probe_log_record.last_frames = frames;
  return VAU_OK;
}

/* The handlers have different signatures, so a caller must cast the result back to the type that
   belongs to the selector. NULL means that the selector is not supported. */
static vau_method probe_lookup(int16_t selector) {
  switch (selector) {
    case VAU_SEL_GET_PROPERTY:
      return (vau_method)probe_get_property;
    case VAU_SEL_SET_PARAMETER:
      return (vau_method)probe_set_parameter;
    case VAU_SEL_RENDER:
      return (vau_method)probe_render;
    default:
      return NULL;
  }
}

__attribute__((visibility("default"))) vau_plugin_interface* VauProbeFactory(
    const vau_component_description* description) {
  (void)description;
  /* Zeroed memory leaves `unit` empty until open stores it. */
  probe_instance* instance = calloc(1, sizeof *instance);
  if (!instance) return NULL;
  instance->base.open = probe_open;
  instance->base.close = probe_close;
  instance->base.lookup = probe_lookup;
  return &instance->base;
}
