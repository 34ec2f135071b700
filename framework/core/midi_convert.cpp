/*
 * Converts single event bodies between their MIDI 1.0 and MIDI 2.0 forms. Each direction visits
 * the variant with a set of lambdas, one for each kind it can convert, and a generic lambda that
 * answers none for the rest. Going up, values are widened by `scale_up`; going down, the low bits
 * are shifted away. Nothing is kept between calls.
 */
#include "framework/core/midi_convert.h"

#include <algorithm>
#include <cstdint>

namespace varne::midi {

namespace {

// Merges the lambdas' call operators into one overload set. An exact event type is preferred over
// the generic `auto` lambda, so that one acts as the fallback.
template <class... F>
struct ConvertVisitor : F... {
  using F::operator()...;
};
template <class... F>
ConvertVisitor(F...) -> ConvertVisitor<F...>;

// MIDI 2.0's min-centre-max scaling: a plain shift up to the source's centre; above it the
// source's low bits are repeated into the new low bits, so the maximum maps to the maximum.
std::uint32_t scale_up(std::uint32_t value, unsigned source_bits, unsigned target_bits) {
  // Velocity 127 from 7 to 16 bits: the shift of 9 gives 0xFE00, the low six bits (63) moved up by
  // 3 fill in 0x1F8, and their next repeat, 7, completes 0xFFFF.
  const unsigned shift = target_bits - source_bits;
  std::uint32_t shifted = value << shift;
  // The centre itself takes the plain shift, so 64 becomes exactly 0x8000 and 0 stays 0.
  if (value <= (1u << (source_bits - 1))) return shifted;
  const unsigned repeat_bits = source_bits - 1;
  std::uint32_t repeat = value & ((1u << repeat_bits) - 1);
  repeat = shift > repeat_bits ? repeat << (shift - repeat_bits) : repeat >> (repeat_bits - shift);
  // Each pass places the pattern `repeat_bits` lower, until it has been shifted out completely.
  while (repeat != 0) {
    shifted |= repeat;
    repeat >>= repeat_bits;
  }
  return shifted;
}

std::uint8_t u7(std::uint32_t value) { return static_cast<std::uint8_t>(value & 0x7F); }

}  // namespace

std::optional<EventBody> upconvert_to_midi2(const EventBody& body) {
  return std::visit(
      ConvertVisitor{
          [](const NoteOn& e) -> std::optional<EventBody> {
            // A MIDI 1.0 note-on of velocity 0 means note-off and carries no release velocity, so
            // the centre value stands in for it.
            if (e.velocity == 0) return NoteOff2{e.group, e.channel, e.note, 0x8000, 0, 0};
            return NoteOn2{e.group, e.channel, e.note,
                           static_cast<std::uint16_t>(scale_up(e.velocity, 7, 16)), 0, 0};
          },
          [](const NoteOff& e) -> std::optional<EventBody> {
            return NoteOff2{e.group, e.channel, e.note,
                            static_cast<std::uint16_t>(scale_up(e.velocity, 7, 16)), 0, 0};
          },
          [](const PolyPressure& e) -> std::optional<EventBody> {
            return PolyPressure2{e.group, e.channel, e.note, scale_up(e.pressure, 7, 32)};
          },
          [](const ControlChange& e) -> std::optional<EventBody> {
            return ControlChange2{e.group, e.channel, e.controller, scale_up(e.value, 7, 32)};
          },
          [](const ChannelPressure& e) -> std::optional<EventBody> {
            return ChannelPressure2{e.group, e.channel, scale_up(e.pressure, 7, 32)};
          },
          [](const PitchBend& e) -> std::optional<EventBody> {
            // Masked to 14 bits because `scale_up` expects a value within its source width; higher
            // bits would spill into the result. The centre 8192 becomes 0x80000000.
            return PitchBend2{e.group, e.channel, scale_up(e.value & 0x3FFFu, 14, 32)};
          },
          [](const ProgramChange& e) -> std::optional<EventBody> {
            return ProgramChange2{e.group, e.channel, e.program, false, 0, 0};
          },
          [](const auto&) -> std::optional<EventBody> { return std::nullopt; },
      },
      body);
}

std::optional<EventBody> downconvert_to_midi1(const EventBody& body) {
  return std::visit(
      ConvertVisitor{
          [](const NoteOn2& e) -> std::optional<EventBody> {
            // A velocity below 0x200 shifts down to 0, which a MIDI 1.0 receiver would take as a
            // note-off, so it is raised to 1.
            return NoteOn{e.group, e.channel, e.note,
                          std::max<std::uint8_t>(u7(e.velocity >> 9), 1)};
          },
          [](const NoteOff2& e) -> std::optional<EventBody> {
            return NoteOff{e.group, e.channel, e.note, u7(e.velocity >> 9)};
          },
          [](const PolyPressure2& e) -> std::optional<EventBody> {
            return PolyPressure{e.group, e.channel, e.note, u7(e.value >> 25)};
          },
          [](const PerNoteController2& e) -> std::optional<EventBody> {
            // Only a registered controller whose index fits 7 bits has a control change to map to.
            // The note is lost, so the result applies to the whole channel.
            if (!e.registered || e.index >= 128) return std::nullopt;
            return ControlChange{e.group, e.channel, e.index, u7(e.value >> 25)};
          },
          [](const PerNotePitchBend2& e) -> std::optional<EventBody> {
            // Keeps the top 14 of 32 bits, so the centre 0x80000000 becomes 8192. The bend then
            // acts on the whole channel, not on one note.
            return PitchBend{static_cast<std::uint16_t>(e.value >> 18), e.group, e.channel};
          },
          [](const ControlChange2& e) -> std::optional<EventBody> {
            if (e.controller >= 128) return std::nullopt;
            return ControlChange{e.group, e.channel, e.controller, u7(e.value >> 25)};
          },
          [](const ChannelPressure2& e) -> std::optional<EventBody> {
            return ChannelPressure{e.group, e.channel, u7(e.value >> 25)};
          },
          [](const PitchBend2& e) -> std::optional<EventBody> {
            return PitchBend{static_cast<std::uint16_t>(e.value >> 18), e.group, e.channel};
          },
          [](const ProgramChange2& e) -> std::optional<EventBody> {
            return ProgramChange{e.group, e.channel, e.program};
          },
          [](const auto&) -> std::optional<EventBody> { return std::nullopt; },
      },
      body);
}

}  // namespace varne::midi
