#pragma once

#include <string>
#include <string_view>

#include "framework/utils/unicode_text.h"

namespace dobrix::icons {

// The whitespace of XML and of SVG number lists.
constexpr bool is_xml_space(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\f' || ch == '\r';
}

constexpr bool is_ascii_letter(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

constexpr bool is_ascii_digit(char ch) { return ch >= '0' && ch <= '9'; }

// Names in SVG text compare without regard to ASCII case; other bytes are kept.
using varne::ascii_lower;

}  // namespace dobrix::icons
