#include "framework/standalone/decimal.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <string>

namespace dobrix::varne_standalone {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of digits at the start of `text`.
std::size_t digit_run(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n])) ++n;
  return n;
}

// Digits with an optional fraction, then an optional exponent, and nothing else.
bool is_float_body(std::string_view text) {
  const std::size_t whole = digit_run(text);
  std::size_t at = whole;
  std::size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    fraction = digit_run(text.substr(at + 1));
    at += 1 + fraction;
  }
  if (whole + fraction == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponent = digit_run(text.substr(at));
    if (exponent == 0) return false;
    at += exponent;
  }
  return at == text.size();
}

}  // namespace

Fallible<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
  using R = Fallible<std::uint64_t>;
  if (text.empty()) return R::failure("cannot parse integer from empty string");
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return R::failure("invalid digit found in string");
  std::uint64_t value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return R::failure("invalid digit found in string");
    const std::uint64_t d = std::uint64_t(c - '0');
    if (value > (max - d) / 10) return R::failure("number too large to fit in target type");
    value = value * 10 + d;
  }
  return value;
}

Fallible<double> parse_float(std::string_view text) {
  using R = Fallible<double>;
  if (text.empty()) return R::failure("cannot parse float from empty string");
  bool negative = false;
  std::string_view body = text;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (!is_float_body(body)) return R::failure("invalid float literal");

  double value = 0.0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone here; strtod gives the rounded infinity or zero. The C
    // locale keeps '.' the decimal point whatever locale the program runs in.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    value = strtod_l(std::string(body).c_str(), nullptr, c_locale);
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return R::failure("invalid float literal");
  }
  return negative ? -value : value;
}

}  // namespace dobrix::varne_standalone
