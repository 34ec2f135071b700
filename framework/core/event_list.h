#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/core/event.h"

namespace varne {

// The events of one block in non-decreasing offset order (kept so by whoever fills it), with a
// pool for the bytes of its system-exclusive messages. Belongs to one thread at a time.
class EventList {
 public:
  static constexpr std::size_t kSysexLimit = 131072;

  enum class SysexPush : std::uint8_t { Ok, ListFull, PoolFull };

  EventList() = default;

  // A list bounded to `n` events, with its storage and the whole pool allocated up front.
  static EventList with_capacity(std::size_t n);

  // Room for at least `n` events; a bounded list's bound rises to at least `n`, never falls.
  void reserve_events(std::size_t n);

  // Appends, except that a bounded list already holding its bound keeps the newest value per
  // parameter (and per note), lets note-offs through beyond the bound, and drops the rest.
  void push(const Event& event);

  // Appends the bytes to the pool and a `SysEx` event for them. A bounded list at its bound
  // refuses first; then a pool that the bytes would take past `sysex_limit`.
  SysexPush push_sysex(std::uint32_t sample_offset, std::span<const std::uint8_t> bytes);

  // The pool bytes of a `SysEx` event; none for any other kind, or a range outside the pool.
  std::optional<std::span<const std::uint8_t>> sysex_bytes(const Event& event) const;

  // Orders the events by sample offset, keeping the order of equal offsets; does nothing when
  // they are in order already. Allocates nothing while the events fit the reserved storage.
  void ensure_sorted_by_offset();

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
  void reserve_sort_scratch();

  // The sort's keys and the events in their new order, as large as the events' storage.
  std::vector<std::uint64_t> sort_keys_;
  std::vector<Event> sort_scratch_;
};

}  // namespace varne
