/*
 * Decodes character references in one pass over the text. Plain runs are copied up to the next
 * "&", and the body between it and the following ";" is tried first as a name, then as a number.
 * Scanning resumes after that ";", so decoded output is never read again.
 */
#include "instrument/ui/icons/entities.h"

#include <utf8.h>

#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <system_error>

namespace dobrix::icons {
namespace {

// The scalar value a "#…" reference names, if it is one.
std::optional<char32_t> numeric_reference(std::string_view body) {
  if (body.size() < 2 || body[0] != '#') return std::nullopt;
  int base = 10;
  std::string_view digits = body.substr(1);
  // The size check above leaves at least one character here. After an "x" the rest may be empty,
  // which is refused below.
  if (digits[0] == 'x' || digits[0] == 'X') {
    base = 16;
    digits = digits.substr(1);
  }
  std::uint32_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value, base);
  // The digits must be used up: "#12a" stops at "a" and is refused. A value too large for 32 bits
  // sets ec.
  if (digits.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  // Surrogates and values above 0x10FFFF are not scalar values, and the checked utf8::append
  // throws on them.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(value);
}

std::optional<char> named_reference(std::string_view body) {
  if (body == "lt") return '<';
  if (body == "gt") return '>';
  if (body == "amp") return '&';
  if (body == "quot") return '"';
  if (body == "apos") return '\'';
  return std::nullopt;
}

}  // namespace

std::string decode_entities(std::string_view text) {
  std::string out;
  // No reference decodes to more bytes than it takes up itself, so this reserve is enough.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    const std::size_t semi = text.find(';', amp + 1);
    if (semi == std::string_view::npos) {
      out.append(text.substr(amp));
      break;
    }
    const std::string_view body = text.substr(amp + 1, semi - amp - 1);
    if (const std::optional<char> ch = named_reference(body)) {
      out.push_back(*ch);
    } else if (const std::optional<char32_t> cp = numeric_reference(body)) {
      utf8::append(*cp, std::back_inserter(out));
    } else {
      out.append(text.substr(amp, semi - amp + 1));
    }
    i = semi + 1;
  }
  return out;
}

}  // namespace dobrix::icons
