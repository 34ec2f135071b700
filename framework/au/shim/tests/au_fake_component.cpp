/*
 * Implements a component whose callbacks write what they are given into a FakeContext and play
 * back what a test has put there. The FakeComponent constructor fills the descriptor, the
 * parameters and the callback table, and process() wraps them in a ShimProcess once the test has
 * adjusted them. Each created context stays in one static list, which is how a test gets at the
 * records of an instance.
 */
#include "framework/au/shim/tests/au_fake_component.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/au/au_input_events.h"
#include "framework/au/au_output_events.h"

namespace varne::au_shim::testing {

namespace {

FakeContext& fake(void* context) { return *static_cast<FakeContext*>(context); }

// The list owns the context and the returned pointer is borrowed. Holding it by unique_ptr keeps
// its address when the vector grows.
void* fake_create() {
  fake_contexts().push_back(std::make_unique<FakeContext>());
  return fake_contexts().back().get();
}

void fake_destroy(void*) {}

void fake_reset(void* context, std::uint32_t frames, double rate) {
  FakeContext& c = fake(context);
  // Runs ahead of the updates below, so the hook still sees the count and the values of the
  // previous reset.
  if (c.on_reset) c.on_reset();
  ++c.resets;
  c.reset_frames = frames;
  c.reset_rate = rate;
}

void fake_process(void* context, const float* const* inputs, float* const* outputs,
                  std::uint32_t input_count, std::uint32_t output_count, std::uint32_t frames,
                  const AuMidiEvent* midi, std::uint32_t midi_count, const AuUmpEntry*,
                  std::uint32_t, const AuParamEvent* params, std::uint32_t param_count,
                  const AuTransport* transport) {
  FakeContext& c = fake(context);
  ++c.blocks;
  c.frames = frames;
  c.input_count = input_count;
  c.output_count = output_count;
  c.inputs.clear();
  // Copies the samples, so a test can compare them after the caller's buffers have been reused.
  for (std::uint32_t i = 0; i < input_count; ++i) c.inputs.emplace_back(inputs[i], inputs[i] + frames);
  c.midi.assign(midi, midi + midi_count);
  c.params.assign(params, params + param_count);
  c.transport = *transport;
  // From here the block's event list is rebuilt. The order of the pushes decides between events at
  // the same offset: system exclusive, MIDI 1, UMP, then parameters. A note-off and a parameter
  // change that both fall on frame 511 therefore come out in that order.
  c.events.clear();
  for (const auto& bytes : c.sysex_in) (void)c.events.push_sysex(0, bytes);
  // Emptied once taken, so that a message shows up in one block and not again in the next.
  c.sysex_in.clear();
  au::push_midi1_events(c.events, c.midi);
  au::push_ump_events(c.events, c.assembler, c.ump_next);
  c.ump_next.clear();
  au::push_param_events(c.events, c.params);
  c.events.ensure_sorted_by_offset();
  for (std::uint32_t i = 0; i < output_count; ++i) std::fill_n(outputs[i], frames, c.output_value);
}

double fake_get(void* context, std::uint32_t id) {
  FakeContext& c = fake(context);
  // Searches from the newest call backwards, so the last value set for the id wins. An id that was
  // never set reads as 0, whatever the parameter table says.
  for (auto it = c.set_calls.rbegin(); it != c.set_calls.rend(); ++it) {
    if (it->first == id) return it->second;
  }
  return 0.0;
}

void fake_set(void* context, std::uint32_t id, double value) {
  fake(context).set_calls.emplace_back(id, value);
}

std::uint32_t fake_format(void*, std::uint32_t, double value, char* buffer, std::uint32_t capacity) {
  if (!buffer || capacity == 0) return 0;
  // snprintf returns the length of the full text, not of what it wrote, hence the cap below. Value
  // 12.7 with capacity 3 is cut to 12, leaves "v1" in the buffer and returns 2.
  const int n = std::snprintf(buffer, capacity, "v%d", static_cast<int>(value));
  return n < 0 ? 0 : std::min<std::uint32_t>(static_cast<std::uint32_t>(n), capacity - 1);
}

// Hands out no buffer, which is why fake_state_free has nothing to release.
void fake_state_save(void*, std::uint8_t** bytes, std::uint32_t* length) {
  *bytes = nullptr;
  *length = 0;
}

void fake_state_load(void* context, const std::uint8_t* bytes, std::uint32_t length) {
  // Built with an explicit length, so zero bytes inside the state are kept.
  fake(context).loaded_states.emplace_back(reinterpret_cast<const char*>(bytes), length);
}

void fake_state_free(std::uint8_t*) {}

std::uint32_t fake_event_count(void* context) { return au::au_midi_count(fake(context).output); }

void fake_event_at(void* context, std::uint32_t index, AuMidiEvent* out) {
  FakeContext& c = fake(context);
  *out = au::au_midi_at(c.output, index, c.midi_cursor).value_or(AuMidiEvent{});
}

std::uint32_t fake_sysex_count(void* context) { return au::au_sysex_count(fake(context).output); }

void fake_sysex_at(void* context, std::uint32_t index, std::uint32_t* offset,
                   const std::uint8_t** bytes, std::uint32_t* length) {
  FakeContext& c = fake(context);
  const auto message = au::au_sysex_at(c.output, index, c.sysex_cursor).value_or(au::SysexOut{});
  *offset = message.offset;
  *bytes = message.bytes;
  *length = message.length;
}

std::uint32_t fake_preset_count(void* context) {
  return static_cast<std::uint32_t>(fake(context).presets.size());
}

const char* fake_preset_name(void* context, std::uint32_t index) {
  FakeContext& c = fake(context);
  return index < c.presets.size() ? c.presets[index].c_str() : nullptr;
}

std::int32_t fake_preset_load(void* context, std::uint32_t index) {
  // Only reports whether the index exists; no value changes and nothing is recorded.
  return index < fake(context).presets.size() ? 1 : 0;
}

void fake_push_sysex(void* context, std::uint32_t, const std::uint8_t* bytes, std::uint32_t length) {
  fake(context).sysex_in.emplace_back(bytes, bytes + length);
}

void fake_render_mode(void* context, std::uint32_t mode) { fake(context).render_mode = mode; }

}  // namespace

std::vector<std::unique_ptr<FakeContext>>& fake_contexts() {
  // Made on first use and shared by all tests in the same program, so it keeps growing and the
  // newest context is at the back.
  static std::vector<std::unique_ptr<FakeContext>> contexts;
  return contexts;
}

FakeComponent::FakeComponent() {
  descriptor.type = 0x756D7561;  // "aumu" in memory order
  descriptor.subtype = 0x31786244;
  descriptor.manufacturer = 0x6C74734F;
  descriptor.version = 0x00010000;
  descriptor.output_channels = 2;
  descriptor.bypass_param_id = 0xFFFFFFFFu;
  descriptor.midi_input = 1;
  // Level and Pan share the group Mix with Osc between them, so both get clump 1 and Wave gets
  // clump 2.
  params = {
      AuParamDescriptor{1, 0, "Level", 0.0, 1.0, 0.5, 0, 0, "", "Mix", 0, 0, 0xFFFF},
      AuParamDescriptor{2, 0, "Wave", 0.0, 3.0, 0.0, 3, 0, "", "Osc", 0, 0, 0xFFFF},
      AuParamDescriptor{3, 0, "Pan", 0.0, 1.0, 0.5, 0, 0, "", "Mix", 0, 0, 0xFFFF},
  };
  callbacks.magic = 0x56417508;
  callbacks.create = fake_create;
  callbacks.destroy = fake_destroy;
  callbacks.reset = fake_reset;
  callbacks.process = fake_process;
  callbacks.param_get_value = fake_get;
  callbacks.param_set_value = fake_set;
  callbacks.param_format_value = fake_format;
  callbacks.state_save = fake_state_save;
  callbacks.state_load = fake_state_load;
  callbacks.state_free = fake_state_free;
  callbacks.output_event_count = fake_event_count;
  callbacks.output_event_at = fake_event_at;
  callbacks.output_sysex_count = fake_sysex_count;
  callbacks.output_sysex_at = fake_sysex_at;
  callbacks.factory_preset_count = fake_preset_count;
  callbacks.factory_preset_name = fake_preset_name;
  callbacks.factory_preset_load = fake_preset_load;
  callbacks.push_sysex_input = fake_push_sysex;
  callbacks.set_render_mode = fake_render_mode;
}

std::unique_ptr<ShimProcess> FakeComponent::process() {
  // Done here because tests fill the vectors after construction. The count is taken from layout_in
  // alone, so layout_out needs at least as many entries.
  if (!layout_in.empty()) {
    descriptor.layout_inputs = layout_in.data();
    descriptor.layout_outputs = layout_out.data();
    descriptor.layout_count = static_cast<std::uint32_t>(layout_in.size());
  }
  // The process points into this object's descriptor, callbacks and vectors. The component must
  // outlive it, and the vectors must not be resized while it is in use.
  return std::make_unique<ShimProcess>(&descriptor, &callbacks, params.data(),
                                       static_cast<std::uint32_t>(params.size()));
}

}  // namespace varne::au_shim::testing
