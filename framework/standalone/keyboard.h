#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dobrix::varne_standalone::keyboard {

// The computer keyboard as a piano: the MIDI note of a physical key (a W3C code such as "KeyA",
// named after its US-layout position whatever layout is active) at an octave shift of -3..3.
// The home row plays the white keys from C, the row above the black ones; none for every other
// key and for notes of 128 or more.
std::optional<std::uint8_t> code_to_midi_note(std::string_view code, std::int8_t octave);

}  // namespace dobrix::varne_standalone::keyboard
