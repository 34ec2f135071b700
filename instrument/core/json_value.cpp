/*
 * Builds, searches and compares JSON values. Each factory sets the type and only the fields that
 * go with it, leaving the rest at their defaults, and comparison in turn looks only at the fields
 * of the shared type.
 */
#include "instrument/core/json_value.h"

#include <cmath>

#include "instrument/core/json_write.h"

namespace dobrix {

JsonValue JsonValue::from_bool(bool b) {
  JsonValue v;
  v.type = JsonType::Boolean;
  v.boolean = b;
  return v;
}

JsonValue JsonValue::from_int(int64_t i) {
  JsonValue v;
  v.type = JsonType::Integer;
  v.negative = i < 0;
  // Negating in unsigned arithmetic keeps the lowest int64_t defined: it gives magnitude
  // 9223372036854775808, which a signed negation could not hold.
  v.magnitude = v.negative ? 0 - uint64_t(i) : uint64_t(i);
  return v;
}

JsonValue JsonValue::from_uint(uint64_t u) {
  JsonValue v;
  v.type = JsonType::Integer;
  v.magnitude = u;
  return v;
}

JsonValue JsonValue::from_f32(float f) {
  if (!std::isfinite(f)) return null();
  JsonValue v;
  v.type = JsonType::Float;
  v.float_value = static_cast<long double>(f);
  append_json_f32(v.text, f);
  return v;
}

JsonValue JsonValue::from_string(std::string s) {
  JsonValue v;
  v.type = JsonType::String;
  v.text = std::move(s);
  return v;
}

JsonValue JsonValue::array() {
  JsonValue v;
  v.type = JsonType::Array;
  return v;
}

JsonValue JsonValue::object() {
  JsonValue v;
  v.type = JsonType::Object;
  return v;
}

const JsonValue* JsonValue::find(std::string_view key) const {
  for (const JsonMember& m : members) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

// No check for an existing key: find() returns the first match, so a second member of that name
// stays hidden from it. The returned reference holds only until `members` grows again.
JsonValue& JsonValue::add(std::string key, JsonValue value) {
  members.push_back({std::move(key), std::move(value)});
  return members.back().value;
}

JsonValue& JsonValue::push(JsonValue value) {
  items.push_back(std::move(value));
  return items.back();
}

bool JsonValue::operator==(const JsonValue& o) const {
  if (type != o.type) return false;
  switch (type) {
    case JsonType::Null:
      return true;
    case JsonType::Boolean:
      return boolean == o.boolean;
    case JsonType::Integer:
      return negative == o.negative && magnitude == o.magnitude;
    case JsonType::Float:
      // Floats compare by spelling, so "1.0" and "1.00" differ although their values are equal.
      return text == o.text;
    case JsonType::String:
      return text == o.text;
    case JsonType::Array:
      return items == o.items;
    case JsonType::Object:
      // Member order counts: the same members in another order compare unequal.
      return members == o.members;
  }
  return false;
}

}  // namespace dobrix
