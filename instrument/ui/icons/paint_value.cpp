/*
 * Reads a stroke value into a paint, or into none when stroking is off. The value is trimmed and
 * lowercased once, compared with the keywords, and then handed to the hex or the function reader
 * by its prefix. Both readers end in four channel bytes that go through the same premultiplying
 * step.
 */
#include "instrument/ui/icons/paint_value.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/utils/unicode_text.h"
#include "instrument/ui/icons/ascii_text.h"
#include "instrument/ui/icons/scan.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::icons {
namespace {

using PaintResult = Fallible<std::optional<Paint>>;

// Wrapped twice: the outer result says that parsing succeeded, the inner optional that there is a
// paint. A successful result around an empty optional is how "none" is reported.
PaintResult stroked(varne::Color32 c) { return PaintResult(std::optional<Paint>(Paint::of(c))); }

int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;  // the text is lowercased already
}

// Premultiplies as the theme does: alpha 0 is all zero, 255 keeps the channels.
varne::Color32 with_alpha(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return theme::fade(varne::Color32::rgb(r, g, b), a);
}

PaintResult hex_colour(std::string_view hex) {
  const auto bad = [&] { return PaintResult::failure("bad color #" + std::string(hex)); };
  if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return bad();
  // Alpha starts at 255, so the forms with 3 or 6 digits come out opaque.
  std::array<std::uint8_t, 4> ch = {0, 0, 0, 255};
  // Up to 4 digits means one per channel, otherwise two: "f80" has three channels, "ff880080" has
  // four.
  const bool short_form = hex.size() <= 4;
  const std::size_t channels = short_form ? hex.size() : hex.size() / 2;
  for (std::size_t i = 0; i < channels; ++i) {
    int value = 0;
    if (short_form) {
      const int digit = hex_digit(hex[i]);
      if (digit < 0) return bad();
      // Gives the same value as writing the digit twice: 8 becomes 8 · 17 = 136, which is hex 88,
      // and f becomes 255.
      value = digit * 17;
    } else {
      const int hi = hex_digit(hex[2 * i]);
      const int lo = hex_digit(hex[2 * i + 1]);
      if (hi < 0 || lo < 0) return bad();
      value = hi * 16 + lo;
    }
    ch[i] = static_cast<std::uint8_t>(value);
  }
  return stroked(with_alpha(ch[0], ch[1], ch[2], ch[3]));
}

// Rounded half away from zero and held to 0..255.
std::uint8_t channel_byte(float v) {
  const float r = std::round(v);
  // Negated so that NaN gives 0 as negative values do; converting either to a byte directly would
  // be undefined.
  if (!(r > 0.0f)) return 0;
  return static_cast<std::uint8_t>(std::min(r, 255.0f));
}

// "rgb(…)" or "rgba(…)" with `inner` the lowercased text between the parentheses.
PaintResult function_colour(std::string_view inner, bool with_alpha_value,
                            std::string_view trimmed) {
  // Only whitespace and commas separate numbers here, so a "%" or "/" makes the colour fail.
  Fallible<std::vector<float>> nums = numbers(inner);
  if (!nums) return PaintResult::failure(nums.error());
  const std::vector<float>& v = nums.value();
  // Only a shortage is an error. Further numbers are not used, so "rgb(1, 2, 3, 0.5)" is opaque.
  if (v.size() < (with_alpha_value ? 4u : 3u)) {
    return PaintResult::failure("bad color " + std::string(trimmed));
  }
  // With rgba, alpha 0.5 becomes round(127.5) = 128 and alpha 128 gives 128 too, while exactly 1
  // counts as a fraction and gives 255.
  std::uint8_t alpha = 255;
  if (with_alpha_value) {
    // Up to 1 a fraction, above it a byte value.
    alpha = channel_byte(v[3] <= 1.0f ? v[3] * 255.0f : v[3]);
  }
  return stroked(with_alpha(channel_byte(v[0]), channel_byte(v[1]), channel_byte(v[2]), alpha));
}

}  // namespace

PaintResult parse_paint(std::string_view value) {
  const std::string_view trimmed = varne::trim_white_space(value);
  // The views passed on below point into this local string. The readers copy what they put into a
  // message, so no view outlives it.
  const std::string t = ascii_lower(trimmed);
  if (t == "none" || t == "transparent") return PaintResult(std::optional<Paint>());
  if (t == "currentcolor") return PaintResult(std::optional<Paint>(Paint::current()));
  if (t == "white") return stroked(varne::Color32::rgb(255, 255, 255));
  if (t == "black") return stroked(varne::Color32::rgb(0, 0, 0));
  if (t.starts_with('#')) return hex_colour(std::string_view(t).substr(1));
  const std::string_view lowered = t;
  if (lowered.starts_with("rgb(") && lowered.ends_with(')')) {
    // Cuts off "rgb(" and ")": "rgb(1,2,3)" has 10 characters, which leaves 5 from position 4.
    // Both tests passing means at least 5 characters, so the subtraction cannot wrap.
    return function_colour(lowered.substr(4, lowered.size() - 5), false, trimmed);
  }
  if (lowered.starts_with("rgba(") && lowered.ends_with(')')) {
    return function_colour(lowered.substr(5, lowered.size() - 6), true, trimmed);
  }
  return PaintResult::failure("unsupported paint " + std::string(trimmed));
}

}  // namespace dobrix::icons
