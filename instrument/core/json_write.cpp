/*
 * Writes compact JSON by appending to a string the caller owns. Every JsonWriter call that starts
 * a key, a value or a container first goes through separate(), which decides on the comma from the
 * innermost container's flag and from whether a key has just been written. Callers must pair each
 * begin with its end and follow each key with one value, as nothing here checks it.
 */
#include "instrument/core/json_write.h"

#include <charconv>
#include <cmath>

#include "framework/utils/unicode_text.h"
#include "instrument/core/lossy_utf8.h"

namespace dobrix {

namespace {

// A sample path may hold bytes that are not UTF-8 (a folder named in Latin-1); written raw they
// would make the reader refuse the whole document.
void append_valid_string(std::string& out, std::string_view s) {
  if (varne::is_valid_utf8(s)) {
    append_json_string(out, s);
  } else {
    append_json_string(out, lossy_utf8(s));
  }
}

}  // namespace

void append_json_f32(std::string& out, float v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;  // 32 bytes always hold the shortest form of a float
  std::string_view text(buf, std::size_t(end - buf));
  out += text;
  // Only plain digits need the fraction; "1e+20.0" would not be JSON.
  if (text.find_first_not_of("-0123456789") == std::string_view::npos) out += ".0";
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : s) {
    // Plain char may be signed, which would make UTF-8 bytes from 0x80 up negative and send them
    // into the control-byte branch below. As unsigned, they pass through unchanged.
    auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += kHex[b >> 4];
          out += kHex[b & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// For {"a":1,"b":2}, key a finds the object empty and clears its flag, value 1 uses up after_key_
// and adds nothing, and key b then puts the comma. With no container open, the value is the
// document itself and needs no separator.
void JsonWriter::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (empty_.empty()) return;
  if (!empty_.back()) out_ += ',';
  empty_.back() = false;
}

void JsonWriter::begin_object() {
  separate();
  out_ += '{';
  // Pushed only after separate(), which must see the enclosing container's flag; the new one would
  // hide it and lose the comma before this object.
  empty_.push_back(true);
}

void JsonWriter::end_object() {
  out_ += '}';
  // The enclosing container's flag is on top again, already cleared when this object began, so the
  // next sibling gets its comma.
  empty_.pop_back();
}

void JsonWriter::begin_array() {
  separate();
  out_ += '[';
  empty_.push_back(true);
}

void JsonWriter::end_array() {
  out_ += ']';
  empty_.pop_back();
}

void JsonWriter::key(std::string_view k) {
  separate();
  append_valid_string(out_, k);
  out_ += ':';
  // Set after the key's own separate() call, so that the value that follows is written without a
  // comma.
  after_key_ = true;
}

void JsonWriter::null() {
  separate();
  out_ += "null";
}

void JsonWriter::boolean(bool b) {
  separate();
  out_ += b ? "true" : "false";
}

void JsonWriter::integer(int64_t v) {
  separate();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  out_.append(buf, end);
}

void JsonWriter::unsigned_integer(uint64_t v) {
  separate();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  out_.append(buf, end);
}

void JsonWriter::f32(float v) {
  separate();
  append_json_f32(out_, v);
}

void JsonWriter::string(std::string_view s) {
  separate();
  append_valid_string(out_, s);
}

}  // namespace dobrix
