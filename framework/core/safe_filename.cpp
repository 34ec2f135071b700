/*
 * Decodes the text to code points, replaces and trims there, and encodes the rest back to UTF-8.
 */
#include "framework/core/safe_filename.h"

#include <utf8.h>

#include <iterator>

#include "framework/utils/unicode_text.h"

namespace varne {

namespace {

bool replaced(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
  switch (cp) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
      return true;
    default:
      return false;
  }
}

bool trimmed(char32_t cp) { return cp == '-' || cp == '.' || varne::is_white_space(cp); }

}  // namespace

std::string safe_filename(std::string_view text) {
  std::string valid;
  // The unchecked decoding below relies on valid input, so bad bytes are replaced first. `text`
  // then views `valid`, which must therefore live as long as the loop.
  if (!utf8::is_valid(text.begin(), text.end())) {
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    text = valid;
  }
  std::u32string out;
  bool after_replacement = false;
  for (auto it = text.begin(); it != text.end();) {
    const char32_t cp = utf8::unchecked::next(it);
    if (replaced(cp)) {
      if (!after_replacement) out.push_back(U'-');
      after_replacement = true;
    } else {
      out.push_back(cp);
      after_replacement = false;
    }
  }
  // Trimming comes after replacement, so dashes made from bad characters at the ends go too:
  // "/Lead: *Soft*." becomes "-Lead- -Soft-." and then "Lead- -Soft".
  std::size_t first = 0;
  std::size_t last = out.size();
  while (first < last && trimmed(out[first])) ++first;
  while (last > first && trimmed(out[last - 1])) --last;
  std::string result;
  utf8::utf32to8(out.begin() + first, out.begin() + last, std::back_inserter(result));
  return result;
}

}  // namespace varne
