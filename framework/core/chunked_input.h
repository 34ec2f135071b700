#pragma once

#include <cstdint>

#include "framework/core/event_list.h"
#include "framework/core/process_mode.h"
#include "framework/core/sample_accurate_ids.h"
#include "framework/core/transport_info.h"
#include "framework/utils/function_ref.h"

namespace varne {

// What a host hands `process_chunked` for one block besides its audio. The host owns the lists
// and the flag table and reuses them every block.
struct ChunkedInput {
  const EventList& input_events;  // offsets relative to the block, non-decreasing
  EventList& chunk_events;        // scratch, refilled for every chunk
  TransportInfo& transport;       // at the block's first frame; transport events update it
  EventList& output_events;       // the plug-in's events, relative to the block on return
  // The descriptions' sample-accurate flags, built once from the parameter descriptions.
  const SampleAccurateIds& param_infos;
  double sample_rate = 44100.0;
  FnRef<double(std::uint32_t)> param_reader{};       // passed on to every chunk; may be empty
  FnRef<void(std::uint32_t, float)> meter_writer{};  // passed on to every chunk; may be empty
  std::uint32_t split_granularity = 1;
  ProcessMode mode = ProcessMode::Realtime;
};

}  // namespace varne
