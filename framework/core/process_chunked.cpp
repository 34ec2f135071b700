/*
 * Runs a plug-in over one block in chunks, so that flagged changes land on their exact frame. Each
 * round finds the chunk's end, applies the events before it, copies them relative to the chunk,
 * runs the runtime and shifts its output events back to block positions. An index into the event
 * list moves forward through the rounds, so the input events must be in order of their offset. The
 * caller's transport is updated by events only; the movement between them is worked out per chunk
 * on a copy.
 */
#include "framework/core/process_chunked.h"

#include <algorithm>
#include <limits>
#include <variant>

#include "framework/core/denormal_guard.h"
#include "framework/core/event_rebase.h"

namespace varne {

namespace {

bool splits(const EventBody& body, const SampleAccurateIds& flagged) {
  if (std::holds_alternative<TransportUpdate>(body)) return true;
  if (const auto* change = std::get_if<ParamChange>(&body)) return flagged.contains(change->id);
  if (const auto* change = std::get_if<PerNoteParamChange>(&body)) {
    return change->note == -1 && flagged.contains(change->id);
  }
  return false;
}

std::size_t saturating_add(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max()
                                                         : a + b;
}

// The transport `frames` later; it moves only while playing and with a known rate.
TransportInfo advanced(TransportInfo transport, std::size_t frames, double sample_rate) {
  // At 48000 Hz and tempo 120, 24000 frames are 0.5 seconds and move the position by 1 beat.
  if (sample_rate > 0.0 && frames != 0 && transport.playing) {
    const double seconds = double(frames) / sample_rate;
    transport.position_samples += static_cast<std::int64_t>(frames);
    transport.position_seconds += seconds;
    transport.position_beats += seconds * transport.tempo / 60.0;
  }
  return transport;
}

}  // namespace

std::optional<Split> find_next_split(const EventList& events, const SampleAccurateIds& flagged,
                                     std::size_t first, std::size_t earliest) {
  for (std::size_t i = first; i < events.events.size(); ++i) {
    const Event& event = events.events[i];
    // Events too close to the chunk start are passed over here, not lost: they lie before the
    // chunk's end and are applied with it.
    if (event.sample_offset < earliest) continue;
    if (splits(event.body, flagged)) return Split{event.sample_offset, i};
  }
  return std::nullopt;
}

bool apply_pending_events(const EventList& events, Params& params, TransportInfo& transport,
                          std::size_t& next, std::size_t end) {
  bool transport_applied = false;
  std::size_t i = next;
  for (; i < events.events.size() && events.events[i].sample_offset < end; ++i) {
    const EventBody& body = events.events[i].body;
    // Other events, per-note changes among them, are stepped past here; they reach the runtime
    // through the chunk's event list.
    if (const auto* change = std::get_if<ParamChange>(&body)) {
      params.set_plain(change->id, change->value);
    } else if (const auto* update = std::get_if<TransportUpdate>(&body)) {
      transport = update->transport;
      transport_applied = true;
    }
  }
  next = i;
  return transport_applied;
}

ProcessStatus process_chunked(PluginRuntime& runtime, Params& params, const AudioBuffer& buffer,
                              ChunkedInput& input) {
  DenormalGuard flush;
  // At least 1, because a split at the chunk's own start would give an empty chunk and the loop
  // would not advance.
  const std::size_t g = std::max<std::size_t>(input.split_granularity, 1);
  const std::size_t n = buffer.num_samples;
  ProcessStatus status = ProcessStatus::Normal;
  std::size_t pos = 0;
  std::size_t next = 0;
  std::size_t base = 0;  // the frame at which `input.transport` is valid
  // A block of 0 frames skips the loop: the runtime is not called and the status stays Normal.
  while (pos < n) {
    // With granularity 32 and a chunk from frame 0, a flagged change at 10 applies at 0, while one
    // at 40 ends the chunk there. The saturating sum keeps a huge granularity from wrapping round
    // to a small value.
    const std::size_t earliest = std::min(saturating_add(pos, g), n);
    std::optional<Split> split =
        find_next_split(input.input_events, input.param_infos, next, earliest);
    const std::size_t end = split ? std::min<std::size_t>(split->offset, n) : n;

    // An update counts from the chunk's first frame. If one applies at 40 and the next chunk
    // starts at 100, that chunk sees the transport 60 frames on.
    if (apply_pending_events(input.input_events, params, input.transport, next, end)) base = pos;
    rebase_events_into(input.input_events, input.chunk_events, pos, end);

    // Remembers where this chunk's output events begin, so that those of earlier chunks are not
    // shifted twice.
    const std::size_t first_output = input.output_events.size();
    ProcessContext context{
        .transport = advanced(input.transport, pos - base, input.sample_rate),
        .output_events = input.output_events,
        .sample_rate = input.sample_rate,
        .num_samples = end - pos,
        .param_reader = input.param_reader,
        .meter_writer = input.meter_writer,
        .task_spawners = nullptr,
        .mode = input.mode,
    };
    AudioBuffer chunk = buffer;
    chunk.offset = buffer.offset + pos;
    chunk.num_samples = end - pos;
    status = runtime.process(chunk, input.chunk_events, context);
    rebase_output_events(input.output_events, first_output, pos);
    pos = end;
  }
  return status;
}

}  // namespace varne
