#include "instrument/ui/widgets/typed_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "framework/utils/unicode_text.h"
#include "instrument/core/value_text.h"

namespace dobrix::widgets {
namespace {

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Out-of-range text parses to the infinity or zero it rounds to. std::from_chars leaves the
// value alone then, so the C locale's reader (independent of the process locale) gives it; the
// grammar has been checked by std::from_chars already.
float out_of_range_value(const std::string& text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtof_l(text.c_str(), nullptr, c_locale);
}

}  // namespace

std::string type_seed(std::string_view shown) {
  std::string_view t = varne::trim_white_space(shown);
  std::string_view bare = t.starts_with("- ") ? t.substr(2) : t;
  if (!bare.ends_with(" +")) return std::string(t);
  bare.remove_suffix(2);
  return std::string(varne::trim_white_space(bare));
}

std::optional<std::int32_t> parse_i32(std::string_view text) {
  std::string_view t = varne::trim_white_space(text);
  if (t.empty() || t == "---") return std::nullopt;
  const std::string u = varne::ascii_upper(t);
  const std::string_view rest = std::string_view(u).substr(1);

  // Pan: "L20" is -20, "R7" is 7, "C0" (any number of zeros) the centre; a lone "C" falls
  // through to the numbers and fails there.
  if ((u[0] == 'L' || u[0] == 'R') && all_digits(rest)) {
    std::optional<std::int32_t> n = parse_decimal(rest);
    if (!n) return std::nullopt;
    return u[0] == 'L' ? -*n : *n;
  }
  if (u[0] == 'C' && !rest.empty() && rest.find_first_not_of('0') == std::string_view::npos) {
    return 0;
  }
  if (std::optional<std::int32_t> note = parse_note(u)) return note;

  std::string_view number = u;
  while (number.ends_with("HZ")) number.remove_suffix(2);
  return parse_decimal(without_plus_minus(varne::trim_white_space(number)));
}

std::optional<float> parse_f32(std::string_view text) {
  // Trailing units and spaces go in any mix ("440 Hz", "440hz ").
  std::string_view t = varne::trim_white_space(text);
  while (!t.empty() && std::string_view("hHzZ").find(t.back()) != std::string_view::npos) {
    t = varne::trim_white_space(t.substr(0, t.size() - 1));
  }
  // std::from_chars reads no leading "+" (nor hexadecimal in the general format, which strtof
  // would take).
  if (t.starts_with('+')) {
    t.remove_prefix(1);
    if (t.starts_with('-')) return std::nullopt;
  }
  if (t.empty()) return std::nullopt;

  float value = 0.0f;
  const char* end = t.data() + t.size();
  auto [stop, error] = std::from_chars(t.data(), end, value, std::chars_format::general);
  if (stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    value = out_of_range_value(std::string(t));
  } else if (error != std::errc{}) {
    return std::nullopt;
  }
  if (std::isnan(value)) return std::nullopt;
  return value;
}

}  // namespace dobrix::widgets
