#include "framework/core/event_list.h"

#include <algorithm>
#include <array>
#include <utility>

namespace varne {

namespace {

// Events a full bounded list still takes (note-offs, first changes of a parameter) go past the
// bound; storage beyond it keeps them from allocating on the audio thread.
std::size_t headroom(std::size_t bound) { return std::max<std::size_t>(bound, 64); }

template <class Match>
Event* newest_matching(std::vector<Event>& events, Match match) {
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    if (match(it->body)) return &*it;
  }
  return nullptr;
}

}  // namespace

EventList EventList::with_capacity(std::size_t n) {
  EventList list;
  list.max_events = n;
  list.reserve_with_headroom(n);
  list.sysex.reserve(kSysexLimit);
  return list;
}

void EventList::reserve_events(std::size_t n) {
  if (max_events) {
    max_events = std::max(*max_events, n);
    reserve_with_headroom(*max_events);
  } else {
    events.reserve(n);
    reserve_sort_scratch();
  }
}

void EventList::reserve_with_headroom(std::size_t bound) {
  events.reserve(bound + headroom(bound));
  reserve_sort_scratch();
}

void EventList::push(const Event& event) {
  if (!max_events || events.size() < *max_events) {
    events.push_back(event);
    return;
  }
  if (const auto* change = std::get_if<ParamChange>(&event.body)) {
    Event* queued = newest_matching(events, [&](const EventBody& body) {
      const auto* other = std::get_if<ParamChange>(&body);
      return other && other->id == change->id;
    });
    if (queued) {
      std::get<ParamChange>(queued->body).value = change->value;
    } else {
      events.push_back(event);
    }
  } else if (const auto* per_note = std::get_if<PerNoteParamChange>(&event.body)) {
    Event* queued = newest_matching(events, [&](const EventBody& body) {
      const auto* other = std::get_if<PerNoteParamChange>(&body);
      return other && other->id == per_note->id && other->note == per_note->note;
    });
    if (queued) {
      std::get<PerNoteParamChange>(queued->body).value = per_note->value;
    } else {
      events.push_back(event);
    }
  } else if (std::holds_alternative<NoteOff>(event.body) ||
             std::holds_alternative<NoteOff2>(event.body)) {
    events.push_back(event);  // a note-off is never lost
  }
}

EventList::SysexPush EventList::push_sysex(std::uint32_t sample_offset,
                                           std::span<const std::uint8_t> bytes) {
  if (max_events && events.size() >= *max_events) return SysexPush::ListFull;
  if (sysex.size() + bytes.size() > sysex_limit) return SysexPush::PoolFull;
  const auto offset = static_cast<std::uint32_t>(sysex.size());
  sysex.insert(sysex.end(), bytes.begin(), bytes.end());
  events.push_back(Event{SysEx{offset, static_cast<std::uint32_t>(bytes.size())}, sample_offset, 0});
  return SysexPush::Ok;
}

std::optional<std::span<const std::uint8_t>> EventList::sysex_bytes(const Event& event) const {
  const auto* message = std::get_if<SysEx>(&event.body);
  if (!message) return std::nullopt;
  if (message->offset > sysex.size() || message->len > sysex.size() - message->offset) {
    return std::nullopt;
  }
  return std::span<const std::uint8_t>(sysex).subspan(message->offset, message->len);
}

void EventList::ensure_sorted_by_offset() {
  auto by_offset = [](const Event& a, const Event& b) { return a.sample_offset < b.sample_offset; };
  if (std::is_sorted(events.begin(), events.end(), by_offset)) return;
  // A stable radix sort of 8-byte keys (offset, then position), a byte of the offset a pass and
  // only as many passes as the largest offset has bytes; then each event, a few dozen bytes, is
  // copied once into the scratch in the new order.
  const std::size_t n = events.size();
  reserve_sort_scratch();
  // The keys' two halves take turns as source and target of a pass.
  sort_keys_.resize(2 * n);
  std::uint64_t* from = sort_keys_.data();
  std::uint64_t* to = sort_keys_.data() + n;
  std::uint32_t highest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t offset = events[i].sample_offset;
    highest = std::max(highest, offset);
    from[i] = std::uint64_t{offset} << 32 | std::uint64_t(i);
  }
  for (unsigned byte = 0; byte < 4 && (highest >> (8 * byte)) != 0; ++byte) {
    const unsigned shift = 32 + 8 * byte;
    std::array<std::size_t, 256> next{};
    for (std::size_t i = 0; i < n; ++i) ++next[from[i] >> shift & 0xFF];
    std::size_t first = 0;
    for (std::size_t& slot : next) first += std::exchange(slot, first);
    for (std::size_t i = 0; i < n; ++i) to[next[from[i] >> shift & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  sort_scratch_.clear();
  for (std::size_t i = 0; i < n; ++i) sort_scratch_.push_back(events[from[i] & 0xFFFFFFFFu]);
  // Swapping the buffers keeps both allocations; the scratch keeps the old order's copies.
  events.swap(sort_scratch_);
}

void EventList::reserve_sort_scratch() {
  const std::size_t n = events.capacity();
  if (sort_scratch_.capacity() < n) sort_scratch_.reserve(n);
  if (sort_keys_.capacity() < 2 * n) sort_keys_.reserve(2 * n);
}

void EventList::clear() {
  events.clear();
  sysex.clear();
}

}  // namespace varne
