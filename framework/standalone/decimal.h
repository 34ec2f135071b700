#pragma once

#include <cstdint>
#include <string_view>

#include "framework/standalone/fallible.h"

namespace dobrix::varne_standalone {

// Unsigned decimal text: an optional leading '+', then digits only, no spaces, at most `max`.
// The failure reason is one of "cannot parse integer from empty string", "invalid digit found
// in string" or "number too large to fit in target type"; digits are read left to right and the
// first fault met decides, so "99999999999x" is too large and "x9" an invalid digit.
Fallible<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max);

// Decimal floating-point text: optional sign, digits with an optional fraction, an optional
// exponent, no spaces; "inf" and "nan" are not numbers here. The failure reason is "cannot parse
// float from empty string" or "invalid float literal". Out-of-range magnitudes give infinity or
// zero.
Fallible<double> parse_float(std::string_view text);

}  // namespace dobrix::varne_standalone
