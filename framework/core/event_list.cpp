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
  }
}

void EventList::reserve_with_headroom(std::size_t bound) {
  events.reserve(bound + headroom(bound));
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

void EventList::clear() {
  events.clear();
  sysex.clear();
}

}  // namespace varne
