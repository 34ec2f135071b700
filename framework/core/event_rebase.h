#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/event_list.h"

namespace varne {

// Empties `target` and fills it with the events of `source` whose offsets lie in [start, end),
// moved so that `start` becomes 0. System-exclusive bytes are copied into the target's pool; a
// message that does not fit (full bounded list, or a pool past its limit) is dropped. Other
// events go through `push`, so the target's bound rules apply.
void rebase_events_into(const EventList& source, EventList& target, std::size_t start,
                        std::size_t end);

// Adds `start` to the offset of every event from index `first` on, saturating at the largest
// offset.
void rebase_output_events(EventList& list, std::size_t first, std::size_t start);

}  // namespace varne
