#pragma once

#include <span>

#include "framework/au/au_abi.h"
#include "framework/core/event_list.h"
#include "framework/core/sysex_assembler.h"

namespace varne::au {

// The render block's input steps, each appending to the block's input list in the order the host
// handed the records over; the caller sorts the list by offset afterwards.

// MIDI 1.0 records: channel messages (0x80-0xEF) only, data bytes read as 7 bits, group 0; a
// note-on of velocity 0 is a note-off.
void push_midi1_events(EventList& list, std::span<const AuMidiEvent> records);

// Universal MIDI Packets. The assembler starts every block empty, so a system-exclusive message
// split over packets must arrive within one block. 7- and 8-bit system exclusive (types 3 and 5)
// becomes one event when complete; MIDI 2.0 channel voice (type 4) its event, where a program
// change with a valid bank is the MIDI 1.0 pair bank-select MSB, program change. Other types
// are ignored.
void push_ump_events(EventList& list, SysExAssembler& assembler,
                     std::span<const AuUmpEntry> packets);

// Parameter records, as plain-value changes.
void push_param_events(EventList& list, std::span<const AuParamEvent> records);

}  // namespace varne::au
