/*
 * Lower-cases through ICU's own string type, converting from UTF-8 and back, so the result may
 * differ in byte length from the input.
 */
#include "framework/standalone/unicode_lower.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace dobrix::varne_standalone {

std::string unicode_lower(std::string_view text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace dobrix::varne_standalone
