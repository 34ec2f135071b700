/*
 * Rebuilds whole system-exclusive messages from the packets that carry their pieces. The two push
 * functions check type and count, unpack the words into a small byte array and hand it to
 * feed_payload, which does the gathering. There a start or complete packet claims a slot through
 * take_slot, while continue and end packets only extend a slot that matching finds active. A
 * Complete result points straight into the slot's buffer.
 */
#include "framework/core/sysex_assembler.h"

#include <algorithm>
#include <cstring>

namespace varne {

namespace {

constexpr std::uint8_t kSysexStart = 1;
constexpr std::uint8_t kSysexContinue = 2;
constexpr std::uint8_t kSysexEnd = 3;

// The bytes of `word`, most significant first.
void sysex_word_bytes(std::uint32_t word, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(word >> 24);
  out[1] = static_cast<std::uint8_t>(word >> 16);
  out[2] = static_cast<std::uint8_t>(word >> 8);
  out[3] = static_cast<std::uint8_t>(word);
}

}  // namespace

SysExAssembler SysExAssembler::with_capacity(std::size_t bytes_per_slot) {
  SysExAssembler assembler;
  assembler.capacity_ = bytes_per_slot;
  // Resized, not just reserved: feed_payload copies through iterators, so the bytes must already
  // exist.
  for (StreamSlot& slot : assembler.slots_) slot.buffer.resize(bytes_per_slot);
  return assembler;
}

void SysExAssembler::reset() {
  for (StreamSlot& slot : slots_) {
    // The buffers keep their size, which feed_payload relies on; clearing in_use is enough to hide
    // the old group and stream from matching.
    slot.len = 0;
    slot.stamp = 0;
    slot.in_use = false;
    slot.active = false;
  }
  uses_ = 0;
}

SysExFeed SysExAssembler::push_sysex7_packet(const std::array<std::uint32_t, 2>& words) {
  const std::uint32_t first = words[0];
  const std::uint8_t count = (first >> 16) & 0xF;
  // Only 6 data bytes fit beside the header. For a first word of 0x30160102 the type is 3, the
  // group 0, the status 1 and the count 6, with 01 and 02 as the first two bytes.
  if ((first >> 28) != 3 || count > 6) return {};
  std::array<std::uint8_t, 6> bytes{};
  bytes[0] = static_cast<std::uint8_t>(first >> 8);
  bytes[1] = static_cast<std::uint8_t>(first);
  sysex_word_bytes(words[1], &bytes[2]);
  return feed_payload((first >> 24) & 0xF, 0, (first >> 20) & 0xF,
                      std::span<const std::uint8_t>(bytes.data(), count));
}

SysExFeed SysExAssembler::push_sysex8_packet(const std::array<std::uint32_t, 4>& words) {
  const std::uint32_t first = words[0];
  const std::uint8_t count = (first >> 16) & 0xF;
  // The count covers the stream id, so 14 means 13 data bytes; refusing 0 keeps count - 1u below
  // from wrapping.
  if ((first >> 28) != 5 || count < 1 || count > 14) return {};
  std::array<std::uint8_t, 13> bytes{};
  bytes[0] = static_cast<std::uint8_t>(first);
  // Words 1, 2 and 3 land at bytes 1, 5 and 9.
  for (std::size_t w = 1; w < 4; ++w) sysex_word_bytes(words[w], &bytes[1 + 4 * (w - 1)]);
  return feed_payload((first >> 24) & 0xF, static_cast<std::uint8_t>(first >> 8),
                      (first >> 20) & 0xF, std::span<const std::uint8_t>(bytes.data(), count - 1u));
}

SysExAssembler::StreamSlot* SysExAssembler::matching(std::uint8_t group, std::uint8_t stream_id) {
  for (StreamSlot& slot : slots_) {
    if (slot.in_use && slot.group == group && slot.stream_id == stream_id) return &slot;
  }
  return nullptr;
}

// Prefers the stream's own slot, so no pair holds two, then the lowest free one. Taking over
// another stream's slot drops what it was gathering.
SysExAssembler::StreamSlot& SysExAssembler::take_slot(std::uint8_t group, std::uint8_t stream_id) {
  if (StreamSlot* slot = matching(group, stream_id)) return *slot;
  StreamSlot* chosen = nullptr;
  for (StreamSlot& slot : slots_) {
    if (!slot.in_use) {
      chosen = &slot;
      break;
    }
  }
  if (!chosen) {
    // All four belong to other streams: the one used longest ago moves (the lower on a tie).
    chosen = &*std::min_element(slots_.begin(), slots_.end(),
                                [](const StreamSlot& a, const StreamSlot& b) {
                                  return a.stamp < b.stamp;
                                });
  }
  chosen->group = group;
  chosen->stream_id = stream_id;
  chosen->in_use = true;
  chosen->active = false;
  return *chosen;
}

// Frees the slot, so the rest of an oversized message finds no match and is Ignored until a new
// start.
SysExFeed SysExAssembler::overflow(StreamSlot& slot) {
  slot.in_use = false;
  slot.active = false;
  slot.len = 0;
  slot.stamp = uses_;
  return {SysExFeed::Status::Overflow, {}, slot.group, slot.stream_id};
}

SysExFeed SysExAssembler::feed_payload(std::uint8_t group, std::uint8_t stream_id,
                                       std::uint8_t status, std::span<const std::uint8_t> bytes) {
  ++uses_;
  if (status > kSysexEnd) return {};
  if (status == kSysexContinue || status == kSysexEnd) {
    StreamSlot* slot = matching(group, stream_id);
    if (!slot || !slot->active) return {};
    // A message that fills the slot exactly still fits.
    if (slot->len + bytes.size() > capacity_) return overflow(*slot);
    std::copy(bytes.begin(), bytes.end(), slot->buffer.begin() + static_cast<std::ptrdiff_t>(slot->len));
    slot->len += bytes.size();
    slot->stamp = uses_;
    if (status == kSysexContinue) return {SysExFeed::Status::InProgress, {}, group, stream_id};
    // The slot stays in_use, so the stream keeps it until another stream has to take it.
    slot->active = false;
    return {SysExFeed::Status::Complete, {slot->buffer.data(), slot->len}, group, stream_id};
  }
  StreamSlot& slot = take_slot(group, stream_id);
  slot.len = 0;  // a start discards a message still being gathered here
  if (bytes.size() > capacity_) return overflow(slot);
  std::copy(bytes.begin(), bytes.end(), slot.buffer.begin());
  slot.len = bytes.size();
  slot.stamp = uses_;
  if (status == kSysexStart) {
    slot.active = true;
    return {SysExFeed::Status::InProgress, {}, group, stream_id};
  }
  slot.active = false;
  return {SysExFeed::Status::Complete, {slot.buffer.data(), slot.len}, group, stream_id};
}

}  // namespace varne
