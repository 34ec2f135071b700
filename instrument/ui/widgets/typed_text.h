#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dobrix::widgets {

// The text typing starts with: the shown text trimmed, without the step marks of a "- {} +"
// label ("- 64 +" and "64 +" give "64"; "- 64" stays, as a lone leading mark may be a sign).
std::string type_seed(std::string_view shown);

// A typed integer: pan ("L20", "R7", "C0"), a note name ("C3" is 60), or a decimal number with
// an optional sign, "±" and a trailing "Hz" ignored. None for anything else or outside 32 bits;
// the caller clamps to its range.
std::optional<std::int32_t> parse_i32(std::string_view text);

// A typed decimal number (an exponent and "inf" allowed, a trailing "Hz" ignored). None for
// anything else, NaN and hexadecimal floats included; the caller clamps to its range.
std::optional<float> parse_f32(std::string_view text);

}  // namespace dobrix::widgets
