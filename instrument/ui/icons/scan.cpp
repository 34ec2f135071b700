/*
 * Reads numbers from SVG attribute text in two steps: the scan finds where a number ends, then
 * from_chars converts that piece. Since the scan has settled the form, range is what the
 * conversion still has to handle, and it answers with infinity or zero instead of an error. A Scan
 * moves one shared position forward, which lets path data mix its own letters with calls to
 * number().
 */
#include "instrument/ui/icons/scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "instrument/ui/icons/ascii_text.h"

namespace dobrix::icons {
namespace {

bool is_number_separator(char ch) { return ch == ',' || is_xml_space(ch); }

// Whether a decimal text that overflows even a double is huge rather than tiny: the position of
// its first non-zero digit relative to the point, plus its exponent, decides.
bool overflows_upwards(std::string_view digits) {
  // Counts 3 for "123.4" and -2 for "0.001". With an exponent, "0.001e400" gives -2 + 400 = 398,
  // which is huge.
  long magnitude = 0;
  bool seen_point = false;
  bool seen_nonzero = false;
  std::size_t i = 0;
  for (; i < digits.size() && digits[i] != 'e' && digits[i] != 'E'; ++i) {
    const char ch = digits[i];
    if (ch == '.') {
      seen_point = true;
    } else if (is_ascii_digit(ch)) {
      // Set before the two counts below, so that the first non-zero digit is counted itself.
      if (ch != '0') seen_nonzero = true;
      if (seen_nonzero && !seen_point) ++magnitude;
      if (!seen_nonzero && seen_point) --magnitude;
    }
  }
  if (i < digits.size()) {
    ++i;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
    long exponent = 0;
    // The cap keeps a very long exponent from overflowing the long, and is still far beyond a
    // double's range.
    for (; i < digits.size(); ++i) exponent = std::min(exponent * 10 + (digits[i] - '0'), 1000000L);
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

// The nearest float to a scanned number text (no leading "+"); out of range gives ±infinity or
// ±0 as the value's size says.
float to_float(std::string_view text) {
  float value = 0.0f;
  const char* end = text.data() + text.size();
  // An out-of-range result leaves no usable value, so the text is tried again as a double. "1e-50"
  // fits there and rounds to 0 in the cast.
  if (std::from_chars(text.data(), end, value).ec == std::errc()) return value;
  const bool negative = text.front() == '-';
  const float inf = std::numeric_limits<float>::infinity();
  double wide = 0.0;
  bool huge = false;
  if (std::from_chars(text.data(), end, wide).ec == std::errc()) {
    // The cast is defined only within a float's range, so a larger double is turned into infinity
    // instead.
    if (std::fabs(wide) <= std::numeric_limits<float>::max()) return static_cast<float>(wide);
    huge = true;
  } else {
    huge = overflows_upwards(text);
  }
  const float magnitude = huge ? inf : 0.0f;
  return negative ? -magnitude : magnitude;
}

}  // namespace

// Moves the position as well as answering. Afterwards it is at the end or on a character that is
// no separator, which number() and read_path_data() rely on.
bool Scan::at_end() {
  while (pos < text.size() && is_number_separator(text[pos])) ++pos;
  return pos >= text.size();
}

std::optional<float> Scan::number() {
  if (at_end()) return std::nullopt;
  const std::size_t start = pos;
  std::size_t i = pos;
  const std::size_t n = text.size();
  if (text[i] == '+' || text[i] == '-') ++i;
  int digits = 0;
  bool seen_point = false;
  // A second point or a sign ends the number, so "0.5.5" reads as 0.5 and 0.5, and "10-5" as 10
  // and -5.
  for (; i < n; ++i) {
    if (is_ascii_digit(text[i])) {
      ++digits;
    } else if (text[i] == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  if (digits == 0) {
    pos = start;
    return std::nullopt;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    // Looks ahead with j and accepts the exponent only once a digit is found: "2em" gives 2 and
    // leaves "em" unread.
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < n && is_ascii_digit(text[j])) {
      while (j < n && is_ascii_digit(text[j])) ++j;
      i = j;
    }
  }
  pos = i;
  // from_chars takes no leading "+".
  const std::size_t from = text[start] == '+' ? start + 1 : start;
  return to_float(text.substr(from, i - from));
}

Fallible<std::vector<float>> numbers(std::string_view text) {
  Scan scan{text};
  std::vector<float> out;
  while (std::optional<float> v = scan.number()) out.push_back(*v);
  // number() gives none both at the end and at bad text, and this tells them apart. Empty text
  // gives an empty list, not a failure.
  if (!scan.at_end())
    return Fallible<std::vector<float>>::failure("bad number in " + std::string(text));
  return out;
}

}  // namespace dobrix::icons
