// MIDI packet lists: packets one after another in a caller's buffer.

#include <cstddef>
#include <cstring>

#include "framework/au/platform/vau_platform.h"

namespace {

constexpr std::size_t kHeader = offsetof(vau_midi_packet, data);

// Bytes a packet of `length` data bytes takes, so that the next one is 8-byte aligned.
std::size_t packet_span(std::size_t length) { return (kHeader + length + 7) & ~std::size_t{7}; }

}  // namespace

extern "C" {

vau_midi_packet* vau_midi_packet_list_init(vau_midi_packet_list* list) {
  if (!list) return nullptr;
  list->count = 0;
  list->reserved = 0;
  return &list->packets[0];
}

vau_midi_packet* vau_midi_packet_list_add(vau_midi_packet_list* list, size_t list_size,
                                          vau_midi_packet* current, uint64_t time,
                                          uint32_t length, const uint8_t* data) {
  if (!list || !current || (length > 0 && !data)) return nullptr;
  auto* start = reinterpret_cast<std::byte*>(list);
  auto* at = reinterpret_cast<std::byte*>(current);
  if (at < reinterpret_cast<std::byte*>(&list->packets[0]) || at > start + list_size) {
    return nullptr;
  }
  const std::size_t room = static_cast<std::size_t>(start + list_size - at);
  const std::size_t span = packet_span(length);
  if (kHeader + length > room) return nullptr;
  current->time = time;
  current->length = length;
  if (length > 0) std::memcpy(at + kHeader, data, length);
  ++list->count;
  // The next packet's place, which the next add checks against the list's size.
  return reinterpret_cast<vau_midi_packet*>(at + span);
}

const vau_midi_packet* vau_midi_packet_next(const vau_midi_packet* packet) {
  if (!packet) return nullptr;
  return reinterpret_cast<const vau_midi_packet*>(reinterpret_cast<const std::byte*>(packet) +
                                                  packet_span(packet->length));
}

}  // extern "C"
