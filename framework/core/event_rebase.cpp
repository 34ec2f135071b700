/*
 * Moves events between a whole block's time scale and that of a chunk within it. One function
 * copies the input events of a sample range into another list and counts their offsets from the
 * range's start; the other shifts events already in a list forward by a start offset, in place.
 */
#include "framework/core/event_rebase.h"

#include <limits>
#include <variant>

#include "framework/utils/panic.h"

namespace varne {

void rebase_events_into(const EventList& source, EventList& target, std::size_t start,
                        std::size_t end) {
  target.clear();
  for (const Event& event : source.events) {
    if (event.sample_offset < start) continue;
    // Relies on the source being in offset order: nothing after this event can lie in the range.
    if (event.sample_offset >= end) break;
    // With start 256 and end 512, an event at 300 lands at 44, and one at 512 is left for the next
    // range.
    const auto offset = static_cast<std::uint32_t>(event.sample_offset - start);
    if (const auto* sysex = std::get_if<SysEx>(&event.body)) {
      if (std::size_t(sysex->offset) + sysex->len > source.sysex.size()) {
        throw Panic("SysEx event outside its list's pool");
      }
      const bool full = target.max_events && target.events.size() >= *target.max_events;
      if (full || target.sysex.size() + sysex->len > target.sysex_limit) continue;
      // The bytes go to the end of the target's pool, so the copied event needs this new offset,
      // not the source's.
      const auto pool_offset = static_cast<std::uint32_t>(target.sysex.size());
      const auto* bytes = source.sysex.data() + sysex->offset;
      target.sysex.insert(target.sysex.end(), bytes, bytes + sysex->len);
      target.events.push_back(Event{SysEx{pool_offset, sysex->len}, offset, event.port});
      continue;
    }
    Event moved = event;
    moved.sample_offset = offset;
    // Below its bound (or unbounded) the list only appends: done here, one call fewer an event.
    if (!target.max_events || target.events.size() < *target.max_events) {
      target.events.push_back(moved);
    } else {
      target.push(moved);
    }
  }
}

void rebase_output_events(EventList& list, std::size_t first, std::size_t start) {
  if (start == 0) return;
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
  for (std::size_t i = first; i < list.events.size(); ++i) {
    std::uint32_t& offset = list.events[i].sample_offset;
    const std::uint64_t moved = std::uint64_t(offset) + start;
    // A 64-bit sum that wrapped round is smaller than `start`, so the second test saturates it
    // too.
    offset = static_cast<std::uint32_t>(moved < kLargest && moved >= start ? moved : kLargest);
  }
}

}  // namespace varne
