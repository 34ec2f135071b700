/*
 * Renders text for messages so that invisible characters and broken bytes can be seen.
 * debug_quoted walks the bytes, hands each valid code point to append_code_point and escapes any
 * other byte by itself; debug_list joins such texts.
 */
#include "framework/standalone/debug_quote.h"

#include <unicode/uchar.h>
#include <utf8.h>

#include <cstdint>
#include <cstdio>
#include <iterator>

namespace dobrix::varne_standalone {

namespace {

bool needs_escape(char32_t cp) {
  // The plain space is in U_SPACE_SEPARATOR too, so it has to be let through first.
  if (cp == U' ') return false;
  switch (u_charType(UChar32(cp))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return u_hasBinaryProperty(UChar32(cp), UCHAR_GRAPHEME_EXTEND);
  }
}

void append_code_point(std::string& out, char32_t cp) {
  switch (cp) {
    case U'\0':
      out += "\\0";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\\':
      out += "\\\\";
      return;
    case U'"':
      out += "\\\"";
      return;
    default:
      break;
  }
  if (needs_escape(cp)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", unsigned(cp));
    out += buf;
  } else {
    utf8::append(cp, std::back_inserter(out));
  }
}

}  // namespace

std::string debug_quoted(std::string_view bytes) {
  std::string out = "\"";
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    const char* q = p;
    std::uint32_t cp = 0;
    if (utf8::internal::validate_next(q, end, cp) == utf8::internal::UTF8_OK) {
      append_code_point(out, char32_t(cp));
      p = q;
    } else {
      char buf[8];
      // The cast to unsigned char stops sign extension: byte FF prints as \xFF.
      std::snprintf(buf, sizeof buf, "\\x%02X", unsigned(static_cast<unsigned char>(*p)));
      out += buf;
      // Moves one byte only, so a valid character right after a bad byte is still decoded.
      ++p;
    }
  }
  out += '"';
  return out;
}

std::string debug_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += ", ";
    out += debug_quoted(texts[i]);
  }
  out += ']';
  return out;
}

}  // namespace dobrix::varne_standalone
