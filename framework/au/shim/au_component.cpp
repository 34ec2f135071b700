/*
 * Creates plugin instances and answers the calls a host makes on them. The factory allocates an
 * instance and returns its interface; open then creates the plugin's context and the default
 * formats, initialize checks the channel counts and allocates the channel buffers, and close
 * releases everything. The host reaches the remaining methods through lookup, by selector.
 * Initialize, uninitialize and reset take the instance's lifecycle lock, while open and close do
 * not.
 */
#include "framework/au/shim/au_component.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace varne::au_shim {

// Packet and frame sizes describe one channel, since each channel has its own buffer: a stereo
// format still says 4 bytes per frame, not 8.
vau_stream_format canonical_format(double rate, std::uint32_t channels) {
  vau_stream_format f{};
  f.sample_rate = rate;
  f.format_id = VAU_FORMAT_LINEAR_PCM;
  f.format_flags = VAU_FORMAT_FLAGS_CANONICAL;
  f.bytes_per_packet = 4;
  f.frames_per_packet = 1;
  f.bytes_per_frame = 4;
  f.channels_per_frame = channels;
  f.bits_per_channel = 32;
  return f;
}

namespace {

// A failed open leaves the instance allocated; close is what deletes it, and it skips the context
// when none was created.
vau_status au_v2_open(void* self, vau_unit unit) {
  AuShimInstance& s = self_of(self);
  s.unit = unit;
  const AuCallbacks* table = s.process->callbacks();
  if (!table || !table->create) return VAU_ERR_FAILED_INITIALIZATION;
  s.context = table->create();
  if (!s.context) return VAU_ERR_FAILED_INITIALIZATION;
  if (!s.process->registry().add(s.context, &s)) {
    std::fprintf(stderr,
                 "varne-au: more than %d live AU v2 instances; this one's editor won't idle and "
                 "its host notifications are dropped\n",
                 static_cast<int>(InstanceRegistry::kSlots));
  }
  s.sample_rate.store(kOpenSampleRate, std::memory_order_relaxed);
  s.max_frames.store(kOpenMaxFrames, std::memory_order_relaxed);
  const ShimProcess& p = *s.process;
  // A bus with no channels keeps the format the instance was constructed with.
  if (p.main_input_channels() != 0) {
    s.input_format = canonical_format(kOpenSampleRate, p.main_input_channels());
  }
  if (p.output_channels() != 0) {
    s.output_format = canonical_format(kOpenSampleRate, p.output_channels());
  }
  if (p.sidechain_width() != 0) {
    s.sidechain_format = canonical_format(kOpenSampleRate, p.sidechain_width());
  }
  s.preset_number = -1;
  s.preset_name = vcf_string_create_c("Untitled");
  return VAU_OK;
}

// Ends the instance's life: the interface the host holds is part of the deleted object, so no call
// may follow. The context leaves the registry before it is destroyed, so the registry never lists
// a destroyed one.
vau_status au_v2_close(void* self) {
  auto* s = static_cast<AuShimInstance*>(self);
  if (s->context && s->process->callbacks()) {
    s->process->registry().remove(s->context);
    if (s->process->callbacks()->destroy) s->process->callbacks()->destroy(s->context);
    s->context = nullptr;
  }
  for (float*& buffer : s->channel_buffers) {
    std::free(buffer);
    buffer = nullptr;
  }
  std::free(s->packet_list);
  std::free(s->sysex_scratch);
  vcf_release(s->preset_name);
  for (std::uint32_t i = 0; i < s->factory_preset_count; ++i) {
    vcf_release(s->factory_presets[i].name);
  }
  std::free(s->factory_presets);
  delete s;
  return VAU_OK;
}

// Methods of different signatures are returned as one generic pointer type, so the caller must
// cast each back to its real signature before calling it. Null means the selector is not offered.
vau_method lookup(std::int16_t selector, bool midi_in) {
  auto method = [](auto fn) { return reinterpret_cast<vau_method>(fn); };
  switch (selector) {
    case VAU_SEL_INITIALIZE: return method(&au_v2_initialize);
    case VAU_SEL_UNINITIALIZE: return method(&au_v2_uninitialize);
    case VAU_SEL_GET_PROPERTY_INFO: return method(&au_v2_get_property_info);
    case VAU_SEL_GET_PROPERTY: return method(&au_v2_get_property);
    case VAU_SEL_SET_PROPERTY: return method(&au_v2_set_property);
    case VAU_SEL_GET_PARAMETER: return method(&au_v2_get_parameter);
    case VAU_SEL_SET_PARAMETER: return method(&au_v2_set_parameter);
    case VAU_SEL_RESET: return method(&au_v2_reset);
    case VAU_SEL_ADD_PROPERTY_LISTENER: return method(&au_v2_add_property_listener);
    case VAU_SEL_RENDER: return method(&au_v2_render);
    case VAU_SEL_ADD_RENDER_NOTIFY: return method(&au_v2_add_render_notify);
    case VAU_SEL_REMOVE_RENDER_NOTIFY: return method(&au_v2_remove_render_notify);
    case VAU_SEL_SCHEDULE_PARAMETERS: return method(&au_v2_schedule_parameters);
    case VAU_SEL_REMOVE_PROPERTY_LISTENER_WITH_DATA:
      return method(&au_v2_remove_property_listener_with_data);
    case VAU_SEL_MIDI_EVENT: return midi_in ? method(&au_v2_midi_event) : nullptr;
    case VAU_SEL_SYSEX: return midi_in ? method(&au_v2_sysex) : nullptr;
    default: return nullptr;
  }
}

// Lookup gets no instance: the factory installs the one that matches the descriptor's MIDI
// input flag.
vau_method lookup_with_midi(std::int16_t selector) { return lookup(selector, true); }
vau_method lookup_without_midi(std::int16_t selector) { return lookup(selector, false); }

// The two lists are parallel, entry i of each forming one layout, so the outputs must be at least
// as long as the inputs. With inputs {1, 2} and outputs {2, 2}, 1 in and 2 out passes, but 1 in
// and 1 out does not.
bool pair_in_tables(const ShimProcess& p, std::uint32_t inputs, std::uint32_t outputs) {
  const auto in = p.layout_inputs();
  const auto out = p.layout_outputs();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == inputs && out[i] == outputs) return true;
  }
  return false;
}

}  // namespace

std::uint64_t current_thread_id() { return vau_thread_id(); }

// Keeps a pointer to the process, which must therefore outlive the instance. The plugin's context
// does not exist until open runs.
vau_plugin_interface* varne_au_v2_factory_bridge(ShimProcess& process,
                                                 const vau_component_description*) {
  auto* s = new (std::nothrow) AuShimInstance;
  if (!s) return nullptr;
  s->process = &process;
  s->packet_list = static_cast<std::uint8_t*>(std::calloc(kPacketListBytes, 1));
  s->sysex_scratch = static_cast<std::uint8_t*>(std::calloc(kSysexScratchBytes, 1));
  if (!s->packet_list || !s->sysex_scratch) {
    // Either allocation may be the one that failed; free ignores the null.
    std::free(s->packet_list);
    std::free(s->sysex_scratch);
    delete s;
    return nullptr;
  }
  s->iface.open = &au_v2_open;
  s->iface.close = &au_v2_close;
  s->iface.lookup = process.midi_input() ? &lookup_with_midi : &lookup_without_midi;
  // The host passes this pointer back as self, and close casts it straight to the instance, so
  // iface must stay at the very start of AuShimInstance.
  return &s->iface;
}

vau_status au_v2_initialize(void* self) {
  AuShimInstance& s = self_of(self);
  std::lock_guard lock(s.lifecycle);
  const ShimProcess& p = *s.process;
  // Without a main input the count is 0, whatever the input format says.
  const std::uint32_t inputs = p.main_input_channels() != 0 ? s.input_format.channels_per_frame : 0;
  const std::uint32_t outputs = s.output_format.channels_per_frame;
  // A layout table, when there is one, replaces the check against the process's fixed channel
  // counts.
  if (!p.layout_inputs().empty()) {
    if (!pair_in_tables(p, inputs, outputs)) return VAU_ERR_FORMAT_NOT_SUPPORTED;
  } else if ((p.main_input_channels() != 0 && inputs != p.main_input_channels()) ||
             outputs != p.output_channels()) {
    return VAU_ERR_FORMAT_NOT_SUPPORTED;
  }
  const std::uint32_t frames = s.max_frames.load(std::memory_order_relaxed);
  if (table_of(s) && p.callbacks()->reset) {
    p.callbacks()->reset(s.context, frames, s.sample_rate.load(std::memory_order_relaxed));
  }
  // Takes the larger of outputs and inputs, not their sum: 2 in, 2 out and a sidechain of 1 give
  // max(2, 2) + 1 = 3 buffers, up to kMaxChannels.
  const std::size_t count =
      std::min<std::size_t>(std::max(outputs, inputs) + p.sidechain_width(), kMaxChannels);
  for (std::size_t i = 0; i < count; ++i) {
    // Initialize can run again on the same instance, so the earlier buffer goes first. Buffers
    // beyond the new count stay until close.
    std::free(s.channel_buffers[i]);
    // At least one frame is requested, because calloc may return null for a size of zero and that
    // would be taken for out of memory below.
    s.channel_buffers[i] = static_cast<float*>(std::calloc(std::max<std::uint32_t>(frames, 1), 4));
    if (!s.channel_buffers[i]) std::abort();  // out of memory ends the process, as everywhere
  }
  s.buffer_frames.store(frames, std::memory_order_relaxed);
  s.initialized = true;
  return VAU_OK;
}

// Only the flag changes; the channel buffers stay until the next initialize or close.
vau_status au_v2_uninitialize(void* self) {
  AuShimInstance& s = self_of(self);
  std::lock_guard lock(s.lifecycle);
  s.initialized = false;
  return VAU_OK;
}

// Drops queued MIDI along with the plugin's own reset, but leaves the channel buffers and the
// initialized flag as they were.
vau_status au_v2_reset(void* self, std::uint32_t, std::uint32_t) {
  AuShimInstance& s = self_of(self);
  std::lock_guard lock(s.lifecycle);
  if (table_of(s) && s.process->callbacks()->reset) {
    s.process->callbacks()->reset(s.context, s.max_frames.load(std::memory_order_relaxed),
                                     s.sample_rate.load(std::memory_order_relaxed));
  }
  s.midi_queue.clear();
  return VAU_OK;
}

// Scope and element are ignored, and the lifecycle lock is not taken, so a read does not wait for
// a reset in progress.
vau_status au_v2_get_parameter(void* self, std::uint32_t parameter, std::uint32_t,
                               std::uint32_t, float* value) {
  AuShimInstance& s = self_of(self);
  if (!table_of(s) || !s.process->callbacks()->param_get_value) return VAU_ERR_UNINITIALIZED;
  if (!value) return VAU_ERR_INVALID_PARAMETER;
  *value = static_cast<float>(s.process->callbacks()->param_get_value(s.context, parameter));
  return VAU_OK;
}

vau_status au_v2_add_property_listener(void* self, std::uint32_t property,
                                       vau_property_listener_fn proc, void* user) {
  self_of(self).listeners.add(property, proc, user);
  return VAU_OK;
}

vau_status au_v2_remove_property_listener_with_data(void* self, std::uint32_t property,
                                                    vau_property_listener_fn proc, void* user) {
  self_of(self).listeners.remove(property, proc, user);
  return VAU_OK;
}

// Adding can be refused, so the list's own status goes back to the host; removal reports success
// whether or not the pair was there.
vau_status au_v2_add_render_notify(void* self, vau_render_fn proc, void* user) {
  return self_of(self).notifiers.add(proc, user);
}

vau_status au_v2_remove_render_notify(void* self, vau_render_fn proc, void* user) {
  self_of(self).notifiers.remove(proc, user);
  return VAU_OK;
}

// Listeners are given the unit that open stored.
void notify_listeners(AuShimInstance& instance, std::uint32_t property) {
  instance.listeners.notify(instance.unit, property);
}

// A nonzero count doubles as the mark that the list is built, so later calls return without asking
// the plugin again. No lock is taken here.
std::uint32_t ensure_factory_presets(AuShimInstance& s) {
  if (s.factory_preset_count != 0) return s.factory_preset_count;
  const AuCallbacks* table = s.process->callbacks();
  if (!table || !s.context || !table->factory_preset_count) return 0;
  const std::uint32_t count = table->factory_preset_count(s.context);
  if (count == 0) return 0;
  auto* presets = static_cast<vau_preset*>(std::calloc(count, sizeof(vau_preset)));
  if (!presets) std::abort();
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* name = table->factory_preset_name ? table->factory_preset_name(s.context, i)
                                                      : nullptr;
    presets[i].number = static_cast<std::int32_t>(i);
    presets[i].name = name ? vcf_string_create_c(name) : nullptr;
    // Covers both a missing name callback and a null name for one preset.
    if (!presets[i].name) presets[i].name = vcf_string_create_c("Preset");
  }
  // Pointer and count are set once all entries are filled; close uses this count to release each
  // name.
  s.factory_presets = presets;
  s.factory_preset_count = count;
  return count;
}

}  // namespace varne::au_shim
