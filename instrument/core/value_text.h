#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dobrix {

// Short fixed forms in which the editor shows sound values, and the readers of what users type.

std::string fmt_hz(float hz);      // "18400": rounded half away from zero, saturated to 32 bits
std::string fmt_pm(int32_t v);     // "±00", "+05", "-12"
std::string fmt_000(int32_t v);    // "007", "-03"
std::string fmt_pan(int32_t v);    // "C00", "L12", "R05"
std::string fmt_note(uint8_t n);   // "C3" for 60, "C-2" for 0
std::string fmt_pitch(int32_t x);  // the note form of x + 48: "C2" for 0

// An optional "+" or "-" then at least one decimal digit and nothing else; none outside 32 bits.
std::optional<int32_t> parse_decimal(std::string_view text);
// A pitch name (sharps only) followed by a signed decimal octave, in upper case already:
// (octave + 2) × 12 + pitch, wrapping in 32 bits, without a range check.
std::optional<int32_t> parse_named_note(std::string_view text);
// A typed note name: trimmed and upper-cased first.
std::optional<int32_t> parse_note(std::string_view text);
// A typed pitch offset: a note name (minus 48) or a signed integer, "±" ignored.
std::optional<int32_t> parse_pitch(std::string_view text);
// The text with every "±" removed (the sign the zero of `fmt_pm` carries).
std::string without_plus_minus(std::string_view text);

}  // namespace dobrix
