/*
 * Turns sound values into the short strings the editor shows and reads typed text back into
 * numbers. The formatters lean on two helpers, one for a sign with at least two digits and one for
 * note names. The readers of typed notes trim and upper-case first, then share `parse_named_note`,
 * which hands the octave to `parse_decimal`. Bad input comes back as an empty optional, and no
 * state is kept between calls.
 */
#include "instrument/core/value_text.h"

#include <array>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "framework/utils/unicode_text.h"

namespace dobrix {

namespace {

constexpr std::array<std::string_view, 12> kPitchNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                          "F#", "G",  "G#", "A",  "A#", "B"};

constexpr std::string_view kPlusMinus = "\xC2\xB1";  // "±"

template <typename... Args>
std::string format_text(const char* fmt, Args... args) {
  // The callers format one 32-bit value with its sign, at most 11 characters, so `n` stays below
  // the buffer's size. `n` is the untruncated length: a longer format needs a larger buffer.
  char buf[48];
  int n = std::snprintf(buf, sizeof buf, fmt, args...);
  return std::string(buf, std::size_t(n));
}

// "{sign}{:02}" of the magnitude, in 64 bits so that INT32_MIN has one.
std::string signed_two_digits(char sign, int32_t v) {
  return format_text("%c%02" PRId64, sign, std::abs(int64_t{v}));
}

std::string note_text(int64_t v) {
  // For v = -1 this gives octave -1 and index 11, "B-3"; truncating division would give index -1,
  // outside the table.
  int64_t octave = v >= 0 ? v / 12 : -((-v + 11) / 12);  // floor division
  int64_t index = v - octave * 12;
  return std::string(kPitchNames[std::size_t(index)]) + std::to_string(octave - 2);
}

}  // namespace

std::optional<int32_t> parse_decimal(std::string_view text) {
  // `from_chars` accepts a minus but no plus. The digit test after the plus keeps "+-5" from
  // passing as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  }
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string fmt_hz(float hz) {
  if (std::isnan(hz)) return "0";
  float r = std::round(hz);
  int64_t v;
  // 2^31 is exact as a float while INT32_MAX is not, so the bound is tested with >=. Infinities
  // are caught here too, before the integer cast that could not hold them.
  if (r >= 2147483648.0f) {
    v = std::numeric_limits<int32_t>::max();
  } else if (r < -2147483648.0f) {
    v = std::numeric_limits<int32_t>::min();
  } else {
    v = int64_t(r);
  }
  return std::to_string(v);
}

std::string fmt_pm(int32_t v) {
  // The literal is split because a hex escape takes in every hex digit that follows, here the
  // zeros.
  if (v == 0)
    return "\xC2\xB1"
           "00";
  return signed_two_digits(v > 0 ? '+' : '-', v);
}

std::string fmt_000(int32_t v) {
  if (v >= 0) return format_text("%03" PRId32, v);
  return signed_two_digits('-', v);
}

std::string fmt_pan(int32_t v) {
  if (v == 0) return "C00";
  return signed_two_digits(v > 0 ? 'R' : 'L', v);
}

std::string fmt_note(uint8_t n) { return note_text(n); }

std::string fmt_pitch(int32_t x) { return note_text(int64_t{x} + 48); }

std::optional<int32_t> parse_named_note(std::string_view text) {
  int pitch = -1;
  std::size_t used = 0;
  // Sharps are tried first, or "C#3" would be read as "C" with the octave "#3".
  if (text.size() >= 2 && text[1] == '#') {
    for (int i = 0; i < 12; ++i) {
      if (kPitchNames[std::size_t(i)] == text.substr(0, 2)) pitch = i, used = 2;
    }
  }
  if (pitch < 0 && !text.empty()) {
    for (int i = 0; i < 12; ++i) {
      if (kPitchNames[std::size_t(i)] == text.substr(0, 1)) pitch = i, used = 1;
    }
  }
  if (pitch < 0) return std::nullopt;
  // "C3" gives (3 + 2) × 12 + 0 = 60; a name without an octave fails here.
  std::optional<int32_t> octave = parse_decimal(text.substr(used));
  if (!octave) return std::nullopt;
  // Unsigned arithmetic wraps where a signed overflow would be undefined.
  uint32_t note = (uint32_t(*octave) + 2u) * 12u + uint32_t(pitch);
  return int32_t(note);
}

std::optional<int32_t> parse_note(std::string_view text) {
  std::string_view trimmed = varne::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  return parse_named_note(varne::ascii_upper(trimmed));
}

std::optional<int32_t> parse_pitch(std::string_view text) {
  std::string_view trimmed = varne::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  std::string upper = varne::ascii_upper(trimmed);
  // "C2" gives 48 - 48 = 0, the inverse of `fmt_pitch`.
  if (std::optional<int32_t> note = parse_named_note(upper)) {
    return int32_t(uint32_t(*note) - 48u);
  }
  return parse_decimal(without_plus_minus(upper));
}

std::string without_plus_minus(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // At the last byte `substr` gives a single character, which cannot equal the two-byte sign.
    if (text.substr(i, 2) == kPlusMinus) {
      i += 2;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace dobrix
