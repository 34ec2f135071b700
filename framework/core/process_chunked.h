#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "framework/core/audio_buffer.h"
#include "framework/core/chunked_input.h"
#include "framework/core/event_list.h"
#include "framework/core/plugin_runtime.h"
#include "framework/core/process_context.h"
#include "framework/core/sample_accurate_ids.h"
#include "framework/core/transport_info.h"
#include "framework/params/params.h"

namespace varne {

// Runs the runtime over one host block, cut into chunks only where an event needs its exact
// frame: a transport update, or a change of a parameter flagged sample-accurate (a per-note change
// only when it addresses every note). No chunk is shorter than the split granularity unless the
// block ends first: a split-worthy event closer than that to the chunk start applies at the chunk
// start. Parameter changes are set before the chunk that holds them, each chunk sees its events
// and transport moved to its first frame, and output events come back relative to the block.
// Events at or past the block's end are neither applied nor delivered. Flush-to-zero and
// denormals-are-zero hold for the whole call. Returns the status of the last chunk.
ProcessStatus process_chunked(PluginRuntime& runtime, Params& params, const AudioBuffer& buffer,
                              ChunkedInput& input);

// Where the next chunk ends: the first split-worthy event from index `first` at or after
// `earliest`. An id with no description is no split point.
struct Split {
  std::uint32_t offset;
  std::size_t index;
  bool operator==(const Split&) const = default;
};
std::optional<Split> find_next_split(const EventList& events, const SampleAccurateIds& flagged,
                                     std::size_t first, std::size_t earliest);

// Applies the events from index `next` before offset `end`: parameter changes into the set, a
// transport update into `transport`. Leaves `next` at the first event not walked; true when a
// transport update was applied.
bool apply_pending_events(const EventList& events, Params& params, TransportInfo& transport,
                          std::size_t& next, std::size_t end);

}  // namespace varne
