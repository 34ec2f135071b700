#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "framework/au/au_output_events.h"
#include "framework/core/sample_accurate_ids.h"
#include "framework/params/param_info.h"
#include "framework/utils/handover.h"

namespace varne::au {

// What the render block keeps between blocks besides the event lists: made once when the
// instance is created, so that the render thread never builds or frees any of it.
struct AuBlockState {
  AuBlockState() = default;
  AuBlockState(std::span<const ParamInfo> infos, std::uint32_t split_granularity);

  // The parameters whose changes split a block.
  SampleAccurateIds sample_accurate;
  std::uint32_t split_granularity = 1;
  // Where the output readers of the last block stand.
  OutputCursor midi_cursor;
  OutputCursor sysex_cursor;
  OutputCursor ump_cursor;
  // States the render thread took from the host: freed by a worker, never by the render thread.
  std::shared_ptr<Handover> retired;
};

}  // namespace varne::au
