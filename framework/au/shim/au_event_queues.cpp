/*
 * Carries MIDI messages and parameter changes from host calls to the renderer without locks. Each
 * push writes a slot and then moves the count over it; take swaps the count for zero and decodes
 * the slots it had covered. The slot accesses are relaxed, so the release and acquire on the count
 * are what make a published record visible to the taker. Because records live in atomic words, a
 * slot reused during a take can give a newer record but not a half-written word.
 */
#include "framework/au/shim/au_event_queues.h"

#include <bit>

namespace varne::au_shim {

namespace {

// Offset 5 with the bytes 90 3C 64 packs to 0x00643C9000000005; the top eight bits stay zero.
// unpack_midi relies on the same positions.
std::uint64_t pack_midi(const AuMidiEvent& e) {
  return std::uint64_t(e.offset) | std::uint64_t(e.status) << 32 |
         std::uint64_t(e.data1) << 40 | std::uint64_t(e.data2) << 48;
}

AuMidiEvent unpack_midi(std::uint64_t word) {
  AuMidiEvent e{};
  e.offset = static_cast<std::uint32_t>(word);
  e.status = static_cast<std::uint8_t>(word >> 32);
  e.data1 = static_cast<std::uint8_t>(word >> 40);
  e.data2 = static_cast<std::uint8_t>(word >> 48);
  return e;
}

// Writes the record into slot n and publishes it by moving the count from n to n + 1; a count
// moved meanwhile (another writer, or the render thread taking the queue) means trying again.
template <class Write>
bool publish(std::atomic<std::uint32_t>& count, std::size_t capacity, Write write) {
  std::uint32_t n = count.load(std::memory_order_acquire);
  while (n < capacity) {
    // The slot is filled before the count moves, since a taker reads each slot below the count. A
    // failed exchange reloads n, so the record is written again at the new index.
    write(n);
    if (count.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel,
                                    std::memory_order_acquire)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool MidiEventQueue::push(const AuMidiEvent& event) {
  const std::uint64_t word = pack_midi(event);
  return publish(count_, kCapacity,
                 [&](std::uint32_t n) { slots_[n].store(word, std::memory_order_relaxed); });
}

std::size_t MidiEventQueue::take(std::span<AuMidiEvent> out) {
  const std::uint32_t n = count_.exchange(0, std::memory_order_acq_rel);
  // The count is already zero here, so messages that do not fit in out are dropped rather than
  // left for the next take.
  for (std::uint32_t i = 0; i < n && i < out.size(); ++i) {
    out[i] = unpack_midi(slots_[i].load(std::memory_order_relaxed));
  }
  return n < out.size() ? n : out.size();
}

void ParamEventQueue::push(const AuParamEvent& event) {
  const std::uint64_t id_offset = std::uint64_t(event.id) << 32 | event.offset;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(event.value);
  const bool queued = publish(count_, kCapacity, [&](std::uint32_t n) {
    slots_[n].id_offset.store(id_offset, std::memory_order_relaxed);
    slots_[n].value_bits.store(bits, std::memory_order_relaxed);
  });
  if (queued) return;
  // Full: the newest change of the same parameter takes the new offset and value.
  const std::uint32_t n = count_.load(std::memory_order_acquire);
  // The search runs from the newest entry down: with id 7 queued in slots 3 and 90, slot 90 is
  // rewritten and slot 3 keeps its earlier change.
  for (std::uint32_t i = n; i-- > 0;) {
    if (slots_[i].id_offset.load(std::memory_order_relaxed) >> 32 != event.id) continue;
    slots_[i].id_offset.store(id_offset, std::memory_order_relaxed);
    slots_[i].value_bits.store(bits, std::memory_order_relaxed);
    return;
  }
}

std::size_t ParamEventQueue::take(std::span<AuParamEvent> out) {
  const std::uint32_t n = count_.exchange(0, std::memory_order_acq_rel);
  std::size_t taken = 0;
  for (std::uint32_t i = 0; i < n && i < out.size(); ++i, ++taken) {
    const std::uint64_t id_offset = slots_[i].id_offset.load(std::memory_order_relaxed);
    out[i] = AuParamEvent{};
    out[i].offset = static_cast<std::uint32_t>(id_offset);
    out[i].id = static_cast<std::uint32_t>(id_offset >> 32);
    out[i].value = std::bit_cast<float>(slots_[i].value_bits.load(std::memory_order_relaxed));
  }
  return taken;
}

}  // namespace varne::au_shim
