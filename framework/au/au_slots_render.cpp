/*
 * Turns the shim's plain calls into calls on the instance behind ctx: one runs the audio block,
 * the others count and fetch the MIDI, system-exclusive and UMP events held in output_events. Each
 * count pairs with a fetch by index, and each fetch hands on its own cursor from audio.block. A
 * null ctx gives a count of zero or leaves the outputs untouched.
 */
#include <span>

#include "framework/au/au_block.h"
#include "framework/au/au_output_events.h"
#include "framework/au/au_slots.h"

namespace varne::au {

// The audio path's slots: the block, and the readers of its output events, which the shim calls
// inside Render after the block.

namespace {

AuInstance* render_instance_of(void* ctx) { return static_cast<AuInstance*>(ctx); }

// A null pointer gives an empty span whatever the count says, so no span built here pairs null
// with a nonzero length.
template <class T>
std::span<const T> records(const T* data, std::uint32_t count) {
  return data == nullptr ? std::span<const T>() : std::span<const T>(data, count);
}

}  // namespace

void cb_process(void* ctx, const float* const* inputs, float* const* outputs,
                std::uint32_t input_count, std::uint32_t output_count, std::uint32_t frames,
                const AuMidiEvent* midi, std::uint32_t midi_count, const AuUmpEntry* ump,
                std::uint32_t ump_count, const AuParamEvent* params, std::uint32_t param_count,
                const AuTransport* transport) noexcept {
  AuInstance* instance = render_instance_of(ctx);
  if (instance == nullptr) return;
  // The three event lists go on as spans over the caller's memory, without a copy.
  run_audio_block(*instance, inputs, outputs, input_count, output_count, frames,
                  records(midi, midi_count), records(ump, ump_count),
                  records(params, param_count), transport);
}

std::uint32_t cb_output_event_count(void* ctx) noexcept {
  AuInstance* instance = render_instance_of(ctx);
  return instance == nullptr ? 0 : au_midi_count(instance->audio->output_events);
}

void cb_output_event_at(void* ctx, std::uint32_t index, AuMidiEvent* out) noexcept {
  AuInstance* instance = render_instance_of(ctx);
  if (instance == nullptr || out == nullptr) return;
  AuAudio& audio = *instance->audio;
  // Without a record at this index *out keeps what the caller put there, and the void return does
  // not tell.
  if (const auto record = au_midi_at(audio.output_events, index, audio.block.midi_cursor)) {
    *out = *record;
  }
}

std::uint32_t cb_output_sysex_count(void* ctx) noexcept {
  AuInstance* instance = render_instance_of(ctx);
  return instance == nullptr ? 0 : au_sysex_count(instance->audio->output_events);
}

void cb_output_sysex_at(void* ctx, std::uint32_t index, std::uint32_t* out_offset,
                        const std::uint8_t** out_bytes, std::uint32_t* out_len) noexcept {
  AuInstance* instance = render_instance_of(ctx);
  if (instance == nullptr) return;
  AuAudio& audio = *instance->audio;
  const auto message = au_sysex_at(audio.output_events, index, audio.block.sysex_cursor);
  if (!message) return;
  // Each out pointer is optional, so a caller may ask for the length alone. The bytes are handed
  // out by pointer, not copied.
  if (out_offset) *out_offset = message->offset;
  if (out_bytes) *out_bytes = message->bytes;
  if (out_len) *out_len = message->length;
}

// An index taken from this count belongs to a fetch with the same protocol value.
std::uint32_t cb_output_ump_count(void* ctx, std::uint32_t protocol) noexcept {
  AuInstance* instance = render_instance_of(ctx);
  return instance == nullptr ? 0 : au_ump_packet_count(instance->audio->output_events, protocol);
}

void cb_output_ump_at(void* ctx, std::uint32_t protocol, std::uint32_t index,
                      AuUmpOutput* out) noexcept {
  AuInstance* instance = render_instance_of(ctx);
  if (instance == nullptr || out == nullptr) return;
  AuAudio& audio = *instance->audio;
  if (const auto packet =
          au_ump_packet_at(audio.output_events, protocol, index, audio.block.ump_cursor)) {
    *out = *packet;
  }
}

}  // namespace varne::au
