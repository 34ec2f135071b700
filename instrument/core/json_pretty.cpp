/*
 * Turns a JsonValue tree into indented text by recursion: value() picks the form for each type,
 * and array() and object() call it again one level deeper. All of them append to the single string
 * `out`. A false result, which starts at a string or key that is not valid UTF-8, passes straight
 * up through every level, and pretty_json then drops the partial text.
 */
#include "instrument/core/json_pretty.h"

#include <charconv>

#include "instrument/core/json_write.h"
#include "framework/utils/unicode_text.h"

namespace dobrix {

namespace {

class Printer {
 public:
  explicit Printer(int width) : width_(width) {}

  std::string out;

  bool value(const JsonValue& v, int depth) {
    switch (v.type) {
      case JsonType::Null:
        out += "null";
        return true;
      case JsonType::Boolean:
        out += v.boolean ? "true" : "false";
        return true;
      case JsonType::Integer: {
        if (v.negative) out += '-';
        // The largest 64-bit magnitude has 20 digits, so the conversion cannot run out of room;
        // the sign is written apart from it.
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.magnitude);
        (void)ec;
        out.append(buf, end);
        return true;
      }
      case JsonType::Float:
        out += v.text;
        return true;
      case JsonType::String:
        return text(v.text);
      case JsonType::Array:
        return array(v, depth);
      case JsonType::Object:
        return object(v, depth);
    }
    return false;
  }

 private:
  bool text(const std::string& s) {
    if (!varne::is_valid_utf8(s)) return false;
    append_json_string(out, s);
    return true;
  }

  int width_;

  // A width of 4 at depth 2 gives 8 spaces. The product must not be negative, since the cast would
  // make it a huge count.
  void indent(int depth) { out.append(std::size_t(width_ * depth), ' '); }

  bool array(const JsonValue& v, int depth) {
    if (v.items.empty()) {
      out += "[]";
      return true;
    }
    out += "[\n";
    for (std::size_t i = 0; i < v.items.size(); ++i) {
      indent(depth + 1);
      if (!value(v.items[i], depth + 1)) return false;
      out += i + 1 < v.items.size() ? ",\n" : "\n";
    }
    indent(depth);
    out += ']';
    return true;
  }

  bool object(const JsonValue& v, int depth) {
    if (v.members.empty()) {
      out += "{}";
      return true;
    }
    out += "{\n";
    for (std::size_t i = 0; i < v.members.size(); ++i) {
      indent(depth + 1);
      if (!text(v.members[i].key)) return false;
      out += ": ";
      if (!value(v.members[i].value, depth + 1)) return false;
      out += i + 1 < v.members.size() ? ",\n" : "\n";
    }
    indent(depth);
    out += '}';
    return true;
  }
};

}  // namespace

std::optional<std::string> pretty_json(const JsonValue& document, int indent) {
  // A negative indent counts as 0: line breaks stay, leading spaces go.
  Printer p(indent < 0 ? 0 : indent);
  if (!p.value(document, 0)) return std::nullopt;
  p.out += '\n';
  return std::move(p.out);
}

}  // namespace dobrix
