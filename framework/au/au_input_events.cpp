/*
 * Translates the host's three kinds of input record into framework events and appends them to the
 * block's list. Each event keeps its record's offset. MIDI bytes and packets that decode to
 * nothing add no event, while system exclusive passes through the assembler and reaches the list
 * only once a message is complete.
 */
#include "framework/au/au_input_events.h"

#include <array>
#include <cstdint>
#include <optional>

#include "framework/core/midi_decode.h"
#include "framework/core/ump.h"

namespace varne::au {

void push_midi1_events(EventList& list, std::span<const AuMidiEvent> records) {
  for (const AuMidiEvent& record : records) {
    // Values below 0x80 are data bytes, and those from 0xF0 up are system messages.
    if (record.status < 0x80 || record.status > 0xEF) continue;
    const std::array<std::uint8_t, 3> bytes{record.status,
                                            static_cast<std::uint8_t>(record.data1 & 0x7F),
                                            static_cast<std::uint8_t>(record.data2 & 0x7F)};
    if (std::optional<EventBody> body = midi::decode_midi(bytes)) {
      list.push(Event{*body, record.offset, 0});
    }
  }
}

void push_ump_events(EventList& list, SysExAssembler& assembler,
                     std::span<const AuUmpEntry> packets) {
  assembler.reset();
  for (const AuUmpEntry& packet : packets) {
    const std::uint32_t offset = packet.offset;
    const auto& w = packet.words;
    SysExFeed feed;
    // The packet type sits in the top four bits: 0x40903C00 gives 4.
    switch (w[0] >> 28) {
      case 3:
        feed = assembler.push_sysex7_packet({w[0], w[1]});
        break;
      case 5:
        feed = assembler.push_sysex8_packet({w[0], w[1], w[2], w[3]});
        break;
      case 4: {
        const std::optional<EventBody> body = ump::decode_ump_channel_voice_2(w[0], w[1]);
        if (!body) break;
        const auto* program = std::get_if<ProgramChange2>(&*body);
        // Both events share one offset, so the bank select stays ahead of its program change only
        // if later sorting keeps equal offsets in order.
        if (program && program->bank_valid) {
          // The instrument selects kits by MIDI 1.0 bank select and program change.
          list.push(Event{ControlChange{program->group, program->channel, 0, program->bank_msb},
                          offset, 0});
          list.push(Event{ProgramChange{program->group, program->channel, program->program},
                          offset, 0});
        } else {
          list.push(Event{*body, offset, 0});
        }
        break;
      }
      default:
        break;
    }
    // The result is dropped, so the loop goes on whatever the list answers.
    if (feed.status == SysExFeed::Status::Complete) (void)list.push_sysex(offset, feed.bytes);
  }
}

void push_param_events(EventList& list, std::span<const AuParamEvent> records) {
  for (const AuParamEvent& record : records) {
    list.push(Event{ParamChange{record.id, static_cast<double>(record.value)},
                    record.offset, 0});
  }
}

}  // namespace varne::au
