// A host's MIDI into the instrument's Audio Unit: MIDI 1.0 messages through the MIDIEvent
// selector, system exclusive through the SysEx selector, parameter changes through SetParameter
// and ScheduleParameters, all rendered through Render; and MIDI 1.0 records with Universal MIDI
// Packets handed to the callback table's render slot, as a caller outside the component hands
// them. A running instance plays a few blocks of it: whatever the bytes, every sample is finite.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "framework/au/au_abi.h"
#include "framework/au/platform/vau_platform.h"
#include "fuzz/au_host.h"
#include "fuzz/byte_reader.h"
#include "fuzz/check.h"

namespace {

// A low rate and a few short blocks keep an input's sound cheap (all 66 voices may play under
// the sanitizers); the component takes any rate above 0.
constexpr double kMidiRate = 8000.0;
constexpr std::uint32_t kMidiBlock = 64;
constexpr int kMidiBlocks = 24;
constexpr std::size_t kMaxSlotRecords = 256;

// The words a packet of this type takes: 1, 2, 3 or 4.
std::size_t ump_words(std::uint32_t first) {
  switch (first >> 28) {
    case 0x0: case 0x1: case 0x2: case 0x6: case 0x7: return 1;
    case 0x3: case 0x4: case 0x8: case 0x9: case 0xA: return 2;
    case 0xB: case 0xC: return 3;
    default: return 4;
  }
}

// A parameter id: mostly one of the component's own, sometimes any.
std::uint32_t param_id(ByteReader& in, vau_unit unit) {
  const std::uint8_t pick = in.u8();
  if (pick == 0xFF) return in.u32();
  std::uint32_t size = 0;
  if (vau_unit_get_property_info(unit, VAU_PROP_PARAMETER_LIST, VAU_SCOPE_GLOBAL, 0, &size,
                                 nullptr) != VAU_OK || size == 0) {
    return pick;
  }
  std::vector<std::uint32_t> ids(size / 4);
  FUZZ_CHECK(vau_unit_get_property(unit, VAU_PROP_PARAMETER_LIST, VAU_SCOPE_GLOBAL, 0, ids.data(),
                                   &size) == VAU_OK);
  return ids[(pick | in.u8() << 8) % ids.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One instance for the run (opening one takes far longer than a few blocks), set up again
  // before every input: the voices stop, the kit and parameters of earlier inputs stay.
  static dobrix::fuzz::AuHost host(kMidiRate, kMidiBlock);
  host.set_up();
  const vau_unit unit = host.unit();

  std::vector<AuMidiEvent> midi;
  std::vector<AuUmpEntry> packets;
  ByteReader in{{data, size}};
  int blocks = 0;
  while (in.more() && blocks < kMidiBlocks) {
    switch (in.u8() % 8) {
      case 0:
      case 1: {
        const std::uint8_t status = in.u8();
        const std::uint8_t data1 = in.u8();
        const std::uint8_t data2 = in.u8();
        const std::uint32_t offset = in.u8() == 0xFF ? in.u32() : in.u8();
        // The selector takes words: a host may pass any, the component keeps their low bytes.
        FUZZ_CHECK(vau_unit_midi_event(unit, status, data1 | in.u8() << 8, data2, offset) ==
                   VAU_OK);
        break;
      }
      case 2: {
        const std::span<const std::uint8_t> message = in.take(in.u8());
        const vau_status st = vau_unit_sysex(unit, message.empty() ? nullptr : message.data(),
                                             static_cast<std::uint32_t>(message.size()));
        FUZZ_CHECK(st == VAU_OK);
        break;
      }
      case 3: {
        if (midi.size() < kMaxSlotRecords) {
          AuMidiEvent record{};
          record.offset = in.u8();
          record.status = in.u8();
          record.data1 = in.u8();
          record.data2 = in.u8();
          midi.push_back(record);
        }
        break;
      }
      case 4: {
        AuUmpEntry entry{};
        entry.offset = in.u8();
        entry.words[0] = in.u32();
        for (std::size_t w = 1; w < ump_words(entry.words[0]); ++w) entry.words[w] = in.u32();
        if (packets.size() < kMaxSlotRecords) packets.push_back(entry);
        break;
      }
      case 5: {
        const std::uint32_t id = param_id(in, unit);
        FUZZ_CHECK(vau_unit_set_parameter(unit, id, VAU_SCOPE_GLOBAL, 0, in.f32(), in.u8()) ==
                   VAU_OK);
        break;
      }
      case 6: {
        vau_parameter_event event{};
        event.parameter = param_id(in, unit);
        event.type = in.u8() % 3;
        event.values.ramp.start_offset = static_cast<std::int32_t>(in.u32());
        event.values.ramp.duration = in.u8();
        event.values.ramp.start_value = in.f32();
        event.values.ramp.end_value = in.f32();
        FUZZ_CHECK(vau_unit_schedule_parameters(unit, &event, 1) == VAU_OK);
        break;
      }
      default: {
        const std::uint32_t frames = in.u8() % (kMidiBlock + 1);
        if (!midi.empty() || !packets.empty()) {
          host.render_slot(frames, midi, packets);
          midi.clear();
          packets.clear();
        } else {
          FUZZ_CHECK(host.render(frames) == VAU_OK);
        }
        ++blocks;
        break;
      }
    }
  }
  // What is still queued plays, and a few blocks of its sound.
  host.render_slot(kMidiBlock, midi, packets);
  for (int i = 0; i < 4; ++i) FUZZ_CHECK(host.render(kMidiBlock) == VAU_OK);
  return 0;
}
