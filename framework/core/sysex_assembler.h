#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varne {

// What feeding one packet did.
struct SysExFeed {
  enum class Status : std::uint8_t {
    InProgress,  // taken; more packets are expected
    Complete,    // a whole message: `bytes`, valid until the next packet for its slot
    Ignored,     // not a usable packet, or no message in progress for it
    Overflow,    // the message outgrew its slot and was dropped
  };

  Status status = Status::Ignored;
  std::span<const std::uint8_t> bytes;
  std::uint8_t group = 0;
  std::uint8_t stream_id = 0;
};

// Gathers system-exclusive messages that arrive cut into Universal MIDI Packets, up to four
// (group, stream) pairs at once. Every buffer is made at creation: feeding never allocates.
class SysExAssembler {
 public:
  static constexpr std::size_t kSlots = 4;

  static SysExAssembler with_capacity(std::size_t bytes_per_slot);

  // A 7-bit system-exclusive packet (message type 3).
  SysExFeed push_sysex7_packet(const std::array<std::uint32_t, 2>& words);
  // An 8-bit system-exclusive packet (message type 5); its count includes the stream id.
  SysExFeed push_sysex8_packet(const std::array<std::uint32_t, 4>& words);
  // Status 0 complete, 1 start, 2 continue, 3 end.
  SysExFeed feed_payload(std::uint8_t group, std::uint8_t stream_id, std::uint8_t status,
                         std::span<const std::uint8_t> bytes);

  // Forgets every message and slot, and restarts the use counter.
  void reset();

 private:
  struct StreamSlot {
    std::vector<std::uint8_t> buffer;  // sized to the capacity once
    std::size_t len = 0;
    std::uint64_t stamp = 0;
    bool in_use = false;
    bool active = false;
    std::uint8_t group = 0;
    std::uint8_t stream_id = 0;
  };

  StreamSlot* matching(std::uint8_t group, std::uint8_t stream_id);
  StreamSlot& take_slot(std::uint8_t group, std::uint8_t stream_id);
  SysExFeed overflow(StreamSlot& slot);

  std::array<StreamSlot, kSlots> slots_{};
  std::size_t capacity_ = 0;
  std::uint64_t uses_ = 0;
};

}  // namespace varne
