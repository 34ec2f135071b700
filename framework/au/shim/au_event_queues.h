#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/au/au_abi.h"

namespace varne::au_shim {

// The MIDI messages the host hands over between two renders, with their offsets. MIDIEvent is
// meant to be called on the render thread, but a host may call it elsewhere: every word is an
// atomic and a message is published by moving the count, so a stray call can at worst lose or
// repeat a message, never read a torn one. A full queue drops the new message.
class MidiEventQueue {
 public:
  static constexpr std::size_t kCapacity = 256;

  // False when the queue was full (the message is dropped).
  bool push(const AuMidiEvent& event);
  // Moves every queued message into `out` (at least kCapacity records) and empties the queue;
  // answers how many.
  std::size_t take(std::span<AuMidiEvent> out);
  void clear() { count_.store(0, std::memory_order_release); }
  std::size_t size() const { return count_.load(std::memory_order_acquire); }

 private:
  std::array<std::atomic<std::uint64_t>, kCapacity> slots_{};
  std::atomic<std::uint32_t> count_{0};
};

// The host's parameter changes between two renders. Written on the render thread (SetParameter
// there, ScheduleParameters); kept in atomic words like the MIDI queue so that a host that
// schedules on another thread than it renders on races on values, not on memory. When full, a
// change replaces the offset and value of the latest queued change of the same id, or is dropped.
class ParamEventQueue {
 public:
  static constexpr std::size_t kCapacity = 512;

  void push(const AuParamEvent& event);
  std::size_t take(std::span<AuParamEvent> out);
  std::size_t size() const { return count_.load(std::memory_order_acquire); }

 private:
  struct Slot {
    std::atomic<std::uint64_t> id_offset{0};  // id in the high half
    std::atomic<std::uint32_t> value_bits{0};
  };
  std::array<Slot, kCapacity> slots_{};
  std::atomic<std::uint32_t> count_{0};
};

}  // namespace varne::au_shim
