#pragma once

// A JSON value to build and write: settings files and documents are made of these. Ordered and
// faithful to the tokens, so that an integer token stays apart from a float one and a float keeps
// its text. Readers walk the compact JsonDoc instead; read_json gives one of these for code that
// edits a document it read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dobrix {

enum class JsonType : uint8_t { Null, Boolean, Integer, Float, String, Array, Object };

struct JsonMember;

struct JsonValue {
  JsonType type = JsonType::Null;
  bool boolean = false;
  // Integer: sign and absolute value of the token, so that both signed and unsigned 64-bit
  // tokens fit. "-0" is not negative.
  bool negative = false;
  uint64_t magnitude = 0;
  // Float: the value as parsed, in a range far beyond that of a double, so that a document
  // holding 1e400 still reads.
  long double float_value = 0;
  // String: the decoded text. Float: the token's text as written.
  std::string text;
  std::vector<JsonValue> items;     // Array
  std::vector<JsonMember> members;  // Object, in document order

  static JsonValue null();
  static JsonValue from_bool(bool b);
  static JsonValue from_int(int64_t v);
  static JsonValue from_uint(uint64_t v);
  // The shortest text that reads back as `v`; a value that is not finite becomes null.
  static JsonValue from_f32(float v);
  static JsonValue from_string(std::string s);
  static JsonValue array();
  static JsonValue object();

  bool is_null() const { return type == JsonType::Null; }
  // The member's value, or nullptr when the object has no such key.
  const JsonValue* find(std::string_view key) const;
  // Appends a member (an object) or an element (an array) and returns it.
  JsonValue& add(std::string key, JsonValue value);
  JsonValue& push(JsonValue value);

  bool operator==(const JsonValue& other) const;
};

struct JsonMember {
  std::string key;
  JsonValue value;
  bool operator==(const JsonMember&) const = default;
};

// Defined once JsonMember is complete: making a value destroys its member list.
inline JsonValue JsonValue::null() { return {}; }

}  // namespace dobrix
