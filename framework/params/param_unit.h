#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace varne {

// Unit of a parameter's value, for display.
enum class ParamUnit : std::uint8_t {
  None = 0,
  Decibels = 1,
  Hertz = 2,
  Milliseconds = 3,
  Seconds = 4,
  Percent = 5,
  Semitones = 6,
  Pan = 7,
  Degrees = 8,
};

// The short label hosts show beside a value; none for plain numbers and for pan, whose text
// carries its own side.
std::optional<std::string_view> unit_label(ParamUnit unit);

}  // namespace varne
