/*
 * Defines what can happen at one frame of a block: a small struct for each kind of event, gathered
 * in one variant that Event pairs with a frame offset and a port. The kind is carried by the
 * variant's alternative and not by a field, so structs with equal members remain distinct events.
 * The payloads are flat values; only SysEx refers to data elsewhere, through a position in its
 * list's pool. Equality is member by member throughout.
 */
#pragma once

#include <cstdint>
#include <variant>

#include "framework/core/transport_info.h"

namespace varne {

// Payloads of the event kinds. Channels and groups are 0..15; MIDI 1.0 data bytes are 7-bit;
// MIDI 2.0 kinds carry the universal packet's values unscaled.

struct NoteOn {
  std::uint8_t group, channel, note, velocity;
  bool operator==(const NoteOn&) const = default;
};
// Same members as NoteOn, yet a separate type: with equal values the two still compare unequal
// inside an EventBody.
struct NoteOff {
  std::uint8_t group, channel, note, velocity;
  bool operator==(const NoteOff&) const = default;
};
struct PolyPressure {
  std::uint8_t group, channel, note, pressure;
  bool operator==(const PolyPressure&) const = default;
};
struct ChannelPressure {
  std::uint8_t group, channel, pressure;
  bool operator==(const ChannelPressure&) const = default;
};
struct ControlChange {
  std::uint8_t group, channel, controller, value;
  bool operator==(const ControlChange&) const = default;
};
struct PitchBend {
  std::uint16_t value;  // 14-bit, centre 8192
  std::uint8_t group, channel;
  bool operator==(const PitchBend&) const = default;
};
struct ProgramChange {
  std::uint8_t group, channel, program;
  bool operator==(const ProgramChange&) const = default;
};
struct NoteOn2 {
  std::uint8_t group, channel, note;
  // Full 16-bit range. In MIDI 2.0 a note-on with velocity 0 is still a note-on, unlike in MIDI
  // 1.0, where it means note-off.
  std::uint16_t velocity;
  std::uint8_t attribute_type;
  // How to read this depends on `attribute_type`.
  std::uint16_t attribute_data;
  bool operator==(const NoteOn2&) const = default;
};
struct NoteOff2 {
  std::uint8_t group, channel, note;
  std::uint16_t velocity;
  std::uint8_t attribute_type;
  std::uint16_t attribute_data;
  bool operator==(const NoteOff2&) const = default;
};
struct PolyPressure2 {
  std::uint8_t group, channel, note;
  std::uint32_t value;
  bool operator==(const PolyPressure2&) const = default;
};
struct PerNoteController2 {
  std::uint8_t group, channel, note, index;
  bool registered;  // registered per-note controller; otherwise assignable
  std::uint32_t value;
  bool operator==(const PerNoteController2&) const = default;
};
struct PerNotePitchBend2 {
  std::uint8_t group, channel, note;
  std::uint32_t value;
  bool operator==(const PerNotePitchBend2&) const = default;
};
struct PerNoteManagement2 {
  std::uint8_t group, channel, note, flags;
  bool operator==(const PerNoteManagement2&) const = default;
};
struct ControlChange2 {
  std::uint8_t group, channel, controller;
  std::uint32_t value;
  bool operator==(const ControlChange2&) const = default;
};
struct ChannelPressure2 {
  std::uint8_t group, channel;
  std::uint32_t value;
  bool operator==(const ChannelPressure2&) const = default;
};
struct PitchBend2 {
  std::uint8_t group, channel;
  // Unsigned 32-bit with its centre at 0x80000000, so it can't be mixed with PitchBend's 14-bit
  // value without scaling.
  std::uint32_t value;
  bool operator==(const PitchBend2&) const = default;
};
struct ProgramChange2 {
  std::uint8_t group, channel, program;
  // When false, the bank bytes carry no bank selection, though equality still compares them.
  bool bank_valid;
  std::uint8_t bank_msb, bank_lsb;
  bool operator==(const ProgramChange2&) const = default;
};
struct RegisteredController2 {
  std::uint8_t group, channel, bank, index;
  std::uint32_t value;
  bool operator==(const RegisteredController2&) const = default;
};
struct AssignableController2 {
  std::uint8_t group, channel, bank, index;
  std::uint32_t value;
  bool operator==(const AssignableController2&) const = default;
};
struct ParamChange {
  std::uint32_t id;
  double value;  // plain
  bool operator==(const ParamChange&) const = default;
};
struct PerNoteParamChange {
  std::uint32_t id;
  // Signed so that -1 can stand outside the note numbers.
  std::int32_t note;  // -1: every note
  double value;
  bool operator==(const PerNoteParamChange&) const = default;
};
struct TransportUpdate {
  TransportInfo transport;
  bool operator==(const TransportUpdate&) const = default;
};
// The message's bytes are `len` bytes at `offset` in the pool of the list holding the event.
struct SysEx {
  // Meaningful only together with the list that holds the bytes: an event copied to another list
  // needs its bytes copied and this offset set anew. Equality compares positions, not contents, so
  // the same message stored at offsets 0 and 16 counts as different.
  std::uint32_t offset;
  std::uint32_t len;
  bool operator==(const SysEx&) const = default;
};

using EventBody =
    std::variant<NoteOn, NoteOff, PolyPressure, ChannelPressure, ControlChange, PitchBend,
                 ProgramChange, NoteOn2, NoteOff2, PolyPressure2, PerNoteController2,
                 PerNotePitchBend2, PerNoteManagement2, ControlChange2, ChannelPressure2,
                 PitchBend2, ProgramChange2, RegisteredController2, AssignableController2,
                 ParamChange, PerNoteParamChange, TransportUpdate, SysEx>;

// Something that happens at one frame of a block. Plain data.
struct Event {
  // A default Event holds the variant's first alternative, a NoteOn with all members zero, and not
  // an empty state. Reordering the alternatives would change that default.
  EventBody body;
  // Relative to whichever span the list describes: frame 100 of a block is offset 36 in a chunk
  // that starts at frame 64.
  std::uint32_t sample_offset = 0;  // frame within the block or chunk
  std::uint8_t port = 0;            // MIDI input port it arrived on

  bool operator==(const Event&) const = default;
};

}  // namespace varne
