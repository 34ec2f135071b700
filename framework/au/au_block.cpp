/*
 * Renders one block on the render thread and answers a fault caught by the guard with silence. A
 * block first loads a waiting host state, then gathers the different kinds of input into one
 * sorted list, and runs the chunked processor over it. The input list is rebuilt per block, while
 * the output list stays filled after the run, so that readers can fetch it through the cursors
 * until the next block clears it.
 */
#include "framework/au/au_block.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "framework/au/au_guard.h"
#include "framework/au/au_input_events.h"
#include "framework/au/au_sysex_drain.h"
#include "framework/au/au_transport_record.h"
#include "framework/core/chunked_input.h"
#include "framework/core/process_chunked.h"

namespace varne::au {

namespace {

// Skips a null array and null channels, so it needs no earlier check of the host's pointers.
void silence(float* const* outputs, std::uint32_t count, std::uint32_t frames) {
  if (outputs == nullptr) return;
  for (std::uint32_t c = 0; c < count; ++c) {
    if (outputs[c] != nullptr) std::fill_n(outputs[c], frames, 0.0f);
  }
}

// Resets the cursors with the lists, because a cursor left at its old position would refer to
// events that are gone.
void clear_lists(AuAudio& audio) {
  audio.input_events.clear();
  audio.output_events.clear();
  audio.scratch_events.clear();
  audio.block.midi_cursor = {};
  audio.block.sysex_cursor = {};
  audio.block.ump_cursor = {};
}

// The host's newest restored state: its custom blob reaches the plug-in's state loader here, on
// the render thread, between blocks. The state's memory goes to a worker afterwards; while the
// worker has no room the state waits in its queue for a later block.
void take_host_state(AuInstance& instance, AuAudio& audio) {
  Handover& retired = *audio.block.retired;
  // Checked before the pop, as a state leaves in up to three pieces. With 10 of the 12 places
  // taken only 2 remain, so the state stays in its queue.
  if (retired.room() < 3) return;
  std::optional<DeserializedState> state = instance.host_state->pop();
  if (!state) return;
  // Has to run before the blob is moved into the handover below.
  if (state->custom) (void)instance.runtime->load_state(*state->custom);
  (void)retired.give(std::move(state->params));
  if (state->custom) (void)retired.give(std::move(*state->custom));
  (void)retired.give(std::move(state->persist));
  retired.request_drain();
}

void render_block(AuInstance& instance, const float* const* inputs, float* const* outputs,
                  std::uint32_t input_count, std::uint32_t output_count, std::uint32_t frames,
                  std::span<const AuMidiEvent> midi, std::span<const AuUmpEntry> ump,
                  std::span<const AuParamEvent> params, const AuTransport* transport) {
  AuAudio& audio = *instance.audio;
  if (!audio.prepared) {
    silence(outputs, output_count, frames);
    clear_lists(audio);
    discard_sysex_input(instance.sysex_free, instance.sysex_pending);
    return;
  }
  take_host_state(instance, audio);

  audio.input_events.clear();
  drain_sysex_input(instance.sysex_free, instance.sysex_pending, audio.input_events);
  push_midi1_events(audio.input_events, midi);
  push_ump_events(audio.input_events, audio.assembler, ump);
  push_param_events(audio.input_events, params);
  // The sources were appended one after another: a note at offset 100 sits before a parameter
  // change at 20 until this sort.
  audio.input_events.ensure_sorted_by_offset();

  // Tested after the events were gathered, so those of a refused block are consumed and dropped,
  // not carried over to the next.
  if (frames > audio.max_block) {
    silence(outputs, output_count, frames);
    clear_lists(audio);
    return;
  }
  const AudioBuffer buffer =
      audio.scratch.build_inner(inputs, outputs, input_count, output_count, frames);

  TransportInfo info = transport ? transport_from_record(*transport, audio.sample_rate)
                                 : TransportInfo{};
  instance.transport->write(info);

  audio.output_events.clear();
  audio.scratch_events.clear();
  audio.block.midi_cursor = {};
  audio.block.sysex_cursor = {};
  audio.block.ump_cursor = {};
  ChunkedInput input{
      .input_events = audio.input_events,
      .chunk_events = audio.scratch_events,
      .transport = info,
      .output_events = audio.output_events,
      .param_infos = audio.block.sample_accurate,
      .sample_rate = audio.sample_rate,
      .split_granularity = audio.block.split_granularity,
      .mode = static_cast<ProcessMode>(instance.render_mode.load(std::memory_order_relaxed)),
  };
  (void)process_chunked(*instance.runtime, *instance.params, buffer, input);

  // Read after the run, so that a change made during this block is already visible; a binding may
  // leave either function empty.
  if (instance.binding->latency_samples) {
    instance.latency.store(instance.binding->latency_samples(*instance.runtime),
                           std::memory_order_relaxed);
  }
  if (instance.binding->tail_samples) {
    instance.tail.store(instance.binding->tail_samples(*instance.runtime, audio.sample_rate),
                        std::memory_order_relaxed);
  }
}

}  // namespace

void run_audio_block(AuInstance& instance, const float* const* inputs, float* const* outputs,
                     std::uint32_t input_count, std::uint32_t output_count, std::uint32_t frames,
                     std::span<const AuMidiEvent> midi, std::span<const AuUmpEntry> ump,
                     std::span<const AuParamEvent> params, const AuTransport* transport) noexcept {
  const bool rendered =
      run_extern_callback_with("AU", "process()", instance.type_name(), false, [&] {
        render_block(instance, inputs, outputs, input_count, output_count, frames, midi, ump,
                     params, transport);
        return true;
      });
  // Also overwrites whatever a failed run had already written to the channels.
  if (!rendered) silence(outputs, output_count, frames);
}

}  // namespace varne::au
