#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/core/event.h"

namespace varne {

// The events of one block in non-decreasing offset order (kept so by whoever fills it), with a
// pool for the bytes of its system-exclusive messages. Belongs to one thread at a time.
class EventList {
 public:
  static constexpr std::size_t kSysexLimit = 131072;

  EventList() = default;

  // A list bounded to `n` events, with its storage and the whole pool allocated up front.
  static EventList with_capacity(std::size_t n);

  // Room for at least `n` events; a bounded list's bound rises to at least `n`, never falls.
  void reserve_events(std::size_t n);

  // Appends, except that a bounded list already holding its bound keeps the newest value per
  // parameter (and per note), lets note-offs through beyond the bound, and drops the rest.
  void push(const Event& event);

  // Empties the events and the pool, keeping their storage.
  void clear();

  std::size_t size() const { return events.size(); }
  bool empty() const { return events.empty(); }

  std::optional<std::size_t> max_events;
  std::vector<Event> events;
  std::vector<std::uint8_t> sysex;
  std::size_t sysex_limit = kSysexLimit;

 private:
  void reserve_with_headroom(std::size_t bound);
};

}  // namespace varne
