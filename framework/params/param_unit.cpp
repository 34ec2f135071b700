/*
 * Maps a unit to the label shown beside a value; the switch has no default, and pan, plain numbers
 * and values outside the enumeration end in nullopt.
 */
#include "framework/params/param_unit.h"

namespace varne {

std::optional<std::string_view> unit_label(ParamUnit unit) {
  switch (unit) {
    case ParamUnit::Decibels:
      return "dB";
    case ParamUnit::Hertz:
      return "Hz";
    case ParamUnit::Milliseconds:
      return "ms";
    case ParamUnit::Seconds:
      return "s";
    case ParamUnit::Percent:
      return "%";
    case ParamUnit::Semitones:
      return "st";
    case ParamUnit::Degrees:
      return "\u00B0";
    case ParamUnit::None:
    case ParamUnit::Pan:
      break;
  }
  return std::nullopt;
}

}  // namespace varne
