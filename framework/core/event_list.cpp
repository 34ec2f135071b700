#include "framework/core/event_list.h"

#include <algorithm>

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
  // Sorting 8-byte keys (offset, then position) keeps equal offsets in their order, and each
  // event, a few dozen bytes, is copied once into the scratch rather than once per merge pass.
  const std::size_t n = events.size();
  reserve_sort_scratch();
  sort_keys_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    sort_keys_.push_back(std::uint64_t{events[i].sample_offset} << 32 | std::uint64_t(i));
  }
  std::sort(sort_keys_.begin(), sort_keys_.end());
  sort_scratch_.clear();
  for (const std::uint64_t key : sort_keys_) sort_scratch_.push_back(events[key & 0xFFFFFFFFu]);
  // Swapping the buffers keeps both allocations; the scratch keeps the old order's copies.
  events.swap(sort_scratch_);
}

void EventList::reserve_sort_scratch() {
  if (sort_scratch_.capacity() < events.capacity()) sort_scratch_.reserve(events.capacity());
  if (sort_keys_.capacity() < events.capacity()) sort_keys_.reserve(events.capacity());
}

void EventList::clear() {
  events.clear();
  sysex.clear();
}

}  // namespace varne
