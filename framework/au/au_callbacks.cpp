/*
 * Builds the callback table by pairing each slot with its shared function; only create comes from
 * the caller. That function takes no context, so it has to settle the plug-in type itself, whereas
 * later calls can carry the context it returned. The table is returned by value, and keeping it
 * alive is left to the caller.
 */
#include "framework/au/au_slots.h"

namespace varne::au {

AuCallbacks au_callback_table(AuCreateFn create) {
  // Value initialization clears pad0 and leaves a slot that is not assigned below as null instead
  // of an indeterminate pointer.
  AuCallbacks table{};
  table.magic = VARNE_AU_CALLBACKS_MAGIC;
  table.create = create;
  table.destroy = &cb_destroy;
  table.reset = &cb_reset;
  table.process = &cb_process;
  table.param_count = &cb_param_count;
  table.param_get_value = &cb_param_get_value;
  table.param_set_value = &cb_param_set_value;
  table.param_format_value = &cb_param_format_value;
  table.state_save = &cb_state_save;
  table.state_load = &cb_state_load;
  table.state_free = &cb_state_free;
  table.output_event_count = &cb_output_event_count;
  table.output_event_at = &cb_output_event_at;
  table.output_sysex_count = &cb_output_sysex_count;
  table.output_sysex_at = &cb_output_sysex_at;
  table.gui_has_editor = &cb_gui_has_editor;
  table.gui_get_size = &cb_gui_get_size;
  table.gui_open = &cb_gui_open;
  table.gui_close = &cb_gui_close;
  table.gui_can_resize = &cb_gui_can_resize;
  table.gui_set_size = &cb_gui_set_size;
  table.factory_preset_count = &cb_factory_preset_count;
  table.factory_preset_name = &cb_factory_preset_name;
  table.factory_preset_load = &cb_factory_preset_load;
  table.push_sysex_input = &cb_au_push_sysex_input;
  table.output_ump_count = &cb_output_ump_count;
  table.output_ump_at = &cb_output_ump_at;
  table.legacy_state_key_count = &cb_legacy_state_key_count;
  table.legacy_state_key_at = &cb_legacy_state_key_at;
  table.state_load_foreign = &cb_state_load_foreign;
  table.latency_samples = &cb_latency_samples;
  table.tail_samples = &cb_tail_samples;
  table.set_render_mode = &cb_set_render_mode;
  table.param_parse_value = &cb_param_parse_value;
  table.gui_idle = &cb_gui_idle;
  table.gui_has_aspect_lock = &cb_gui_has_aspect_lock;
  // Version 8 in the magic announces this slot, so the two have to stay together.
  table.gui_wants_idle = &cb_gui_wants_idle;
  return table;
}

}  // namespace varne::au
