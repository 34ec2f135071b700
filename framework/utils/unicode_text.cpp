#include "framework/utils/unicode_text.h"

#include <utf8.h>

namespace varne {

namespace {

// Walks the text one unit at a time: a valid UTF-8 sequence is one code point, an invalid byte
// is a unit of its own (reported as code point U+FFFF, which is never white space). ASCII takes
// the short way: names are mostly ASCII and the kit clamp walks every one of them.
template <typename F>
void for_each_unit(std::string_view text, F&& f) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* start = p;
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      if (!f(char32_t(*start), start, p)) return;
      continue;
    }
    // Check only the sequence the lead byte announces, so that long texts stay linear.
    const unsigned char lead = static_cast<unsigned char>(*p);
    const std::ptrdiff_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t cp = 0xFFFF;
    if (len <= end - p && utf8::find_invalid(p, p + len) == p + len) {
      cp = utf8::unchecked::next(p);
    } else {
      ++p;
    }
    if (!f(cp, start, p)) return;
  }
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool is_white_space(char32_t cp) {
  switch (cp) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string_view trim_white_space(std::string_view text) {
  const char* first = nullptr;
  const char* last_end = nullptr;
  for_each_unit(text, [&](char32_t cp, const char* start, const char* end) {
    if (!is_white_space(cp)) {
      if (!first) first = start;
      last_end = end;
    }
    return true;
  });
  if (!first) return {};
  return {first, std::size_t(last_end - first)};
}

std::size_t prefix_bytes(std::string_view text, std::size_t max_chars) {
  std::size_t chars = 0;
  std::size_t bytes = 0;
  for_each_unit(text, [&](char32_t, const char*, const char* end) {
    if (chars == max_chars) return false;
    ++chars;
    bytes = std::size_t(end - text.data());
    return true;
  });
  return bytes;
}

std::size_t char_count(std::string_view text) {
  std::size_t chars = 0;
  for_each_unit(text, [&](char32_t, const char*, const char*) {
    ++chars;
    return true;
  });
  return chars;
}

bool is_valid_utf8(std::string_view text) {
  return is_ascii(text) || utf8::is_valid(text.begin(), text.end());
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace varne
