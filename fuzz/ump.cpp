// MIDI 2.0 words: a stream of Universal MIDI Packets into the system-exclusive assembler, and the
// events the same bytes spell through the conversions between MIDI 1.0 and MIDI 2.0 and the
// packet encoders. A 7-bit message that completes, cut into packets again, completes again as
// the same bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "framework/core/event.h"
#include "framework/core/event_list.h"
#include "framework/core/midi_convert.h"
#include "framework/core/sysex_assembler.h"
#include "framework/core/ump.h"
#include "fuzz/byte_reader.h"
#include "fuzz/check.h"

namespace {

constexpr std::size_t kCapacity = 64;

// One MIDI 1.0 or MIDI 2.0 event spelled by the next bytes.
varne::EventBody event_of(ByteReader& r) {
  using namespace varne;
  // Nineteen kinds, 0 to 18, with 18 left to the default case: a byte of 20 gives kind 1, a
  // NoteOff. A new kind needs a larger modulus as well as its case.
  const std::uint8_t kind = r.u8() % 19;
  // This byte and the next go in unmasked, so the conversions and the encoder also meet values
  // above 15.
  const std::uint8_t g = r.u8();
  const std::uint8_t c = r.u8();
  switch (kind) {
    // Braces evaluate their arguments left to right, so the bytes fill the fields in order and an
    // input spells the same event under every compiler. Parentheses would not promise that.
    case 0: return NoteOn{g, c, r.u8(), r.u8()};
    case 1: return NoteOff{g, c, r.u8(), r.u8()};
    case 2: return PolyPressure{g, c, r.u8(), r.u8()};
    case 3: return ChannelPressure{g, c, r.u8()};
    case 4: return ControlChange{g, c, r.u8(), r.u8()};
    case 5: return PitchBend{r.u16(), g, c};
    case 6: return ProgramChange{g, c, r.u8()};
    case 7: return NoteOn2{g, c, r.u8(), r.u16(), r.u8(), r.u16()};
    case 8: return NoteOff2{g, c, r.u8(), r.u16(), r.u8(), r.u16()};
    case 9: return PolyPressure2{g, c, r.u8(), r.u32()};
    case 10: return PerNoteController2{g, c, r.u8(), r.u8(), r.flag(), r.u32()};
    case 11: return PerNotePitchBend2{g, c, r.u8(), r.u32()};
    case 12: return PerNoteManagement2{g, c, r.u8(), r.u8()};
    case 13: return ControlChange2{g, c, r.u8(), r.u32()};
    case 14: return ChannelPressure2{g, c, r.u32()};
    case 15: return PitchBend2{g, c, r.u32()};
    case 16: return ProgramChange2{g, c, r.u8(), r.flag(), r.u8(), r.u8()};
    case 17: return RegisteredController2{g, c, r.u8(), r.u8(), r.u32()};
    default: return AssignableController2{g, c, r.u8(), r.u8(), r.u32()};
  }
}

// The message cut into 7-bit packets again completes as itself.
void check_recut(std::uint8_t group, std::span<const std::uint8_t> message) {
  // A fresh assembler, so the caller's keeps its state. The caller has checked that the message is
  // at most kCapacity bytes, so it fits here too.
  varne::SysExAssembler again = varne::SysExAssembler::with_capacity(kCapacity);
  const std::size_t packets = varne::ump::sysex7_packet_count(message.size());
  varne::SysExFeed last;
  for (std::size_t i = 0; i < packets; ++i) {
    std::optional<varne::ump::Sysex7Packet> packet =
        varne::ump::encode_sysex7_packet(group, message, i);
    FUZZ_CHECK(packet.has_value());
    last = again.push_sysex7_packet(*packet);
  }
  // The index just past the last packet must be refused, so that the count and the encoder agree
  // on the end. A packet carries up to six bytes: a message of 7 takes packets 0 and 1, and index
  // 2 must give nothing.
  FUZZ_CHECK(!varne::ump::encode_sysex7_packet(group, message, packets).has_value());
  FUZZ_CHECK(last.status == varne::SysExFeed::Status::Complete);
  // Sizes come first: std::equal reads as many bytes from the second range as the first one holds.
  FUZZ_CHECK(last.bytes.size() == message.size());
  FUZZ_CHECK(std::equal(message.begin(), message.end(), last.bytes.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static varne::SysExAssembler assembler = varne::SysExAssembler::with_capacity(kCapacity);
  // The assembler outlives the input. Without the reset a message left half finished would run on
  // into the next input, and a failure would not replay from its own file.
  assembler.reset();
  varne::EventList list = varne::EventList::with_capacity(32);

  ByteReader r{{data, size}};
  while (r.more()) {
    const std::uint32_t first = r.u32();
    // The top four bits of a packet's first word are its message type: 0x30160102 gives 3, 7-bit
    // system exclusive in two words, and 5 is the 8-bit form in four. Each other type takes the
    // default branch.
    switch (first >> 28) {
      case 3: {
        const varne::SysExFeed fed = assembler.push_sysex7_packet({first, r.u32()});
        FUZZ_CHECK(fed.bytes.size() <= kCapacity);
        if (fed.status == varne::SysExFeed::Status::Complete) {
          const std::vector<std::uint8_t> message(fed.bytes.begin(), fed.bytes.end());
          // Only bytes below 0x80 can travel in 7-bit packets. A message holding 0x80 or more
          // skips the recut but is still offered to the list.
          const bool seven_bit =
              std::all_of(message.begin(), message.end(), [](std::uint8_t b) { return b < 0x80; });
          if (seven_bit) check_recut(fed.group, message);
          (void)list.push_sysex(first & 0xFF, message);
        }
        break;
      }
      case 5: {
        const varne::SysExFeed fed = assembler.push_sysex8_packet({first, r.u32(), r.u32(), r.u32()});
        FUZZ_CHECK(fed.bytes.size() <= kCapacity);
        if (fed.status == varne::SysExFeed::Status::Complete) {
          (void)list.push_sysex(first & 0xFF, fed.bytes);
        }
        break;
      }
      default: {
        // The event is spelled by the bytes after the first word, which itself gives only the
        // branch and, in its low byte, a number stored with the event.
        const varne::EventBody body = event_of(r);
        (void)varne::midi::upconvert_to_midi2(body);
        if (std::optional<varne::EventBody> down = varne::midi::downconvert_to_midi1(body)) {
          (void)varne::midi::upconvert_to_midi2(*down);
        }
        (void)varne::ump::encode_ump_channel_voice_2(body);
        // The bound equals the capacity the list was made with. Later events are still converted,
        // just not stored.
        if (list.size() < 32) list.push(varne::Event{body, first & 0xFF, 0});
        break;
      }
    }
  }
  list.ensure_sorted_by_offset();
  // Every stored event is asked, system exclusive or not, and after the sort, so finding a
  // message's bytes must not hang on arrival order.
  for (const varne::Event& e : list.events) (void)list.sysex_bytes(e);
  return 0;
}
