#pragma once

// Reading records from parsed documents: one field list per record, shared by its object form
// and its positional array form, and one reader per value type. Every reader returns false when
// the value does not fit, and that fails the whole document.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "instrument/core/json_doc.h"

namespace dobrix {

using JsonReadFn = std::function<bool(JsonNode)>;

enum class JsonPresence : uint8_t {
  Required,   // a missing key fails the record
  Defaulted,  // a missing key leaves the target as it was, holding its default
  ReadOnly,   // read like Defaulted, never written; still holds its place in the array form
};

struct JsonField {
  std::string_view key;
  JsonPresence presence;
  JsonReadFn read;
};

inline JsonField required(std::string_view key, JsonReadFn read) {
  return {key, JsonPresence::Required, std::move(read)};
}
inline JsonField defaulted(std::string_view key, JsonReadFn read) {
  return {key, JsonPresence::Defaulted, std::move(read)};
}
inline JsonField read_only(std::string_view key, JsonReadFn read) {
  return {key, JsonPresence::ReadOnly, std::move(read)};
}

// A record from its object (keys in any order, unknown keys skipped) or from the array of its
// values in field order, of which trailing values that are not required may be missing. At most
// 64 fields.
bool read_record(JsonNode v, std::span<const JsonField> fields);
bool read_record(JsonNode v, std::initializer_list<JsonField> fields);
// The same, for the legacy records that exist only as objects.
bool read_object_record(JsonNode v, std::initializer_list<JsonField> fields);

// Integer fields take only integer tokens within their type; "-0" is 0.
bool read_u8(JsonNode v, uint8_t& out);
bool read_u16(JsonNode v, uint16_t& out);
bool read_i32(JsonNode v, int32_t& out);
bool read_u32(JsonNode v, uint32_t& out);
// Any number, converted once to the nearest float; magnitudes beyond the float range give an
// infinity, those below it a zero of the same sign.
bool read_f32(JsonNode v, float& out);
bool read_bool(JsonNode v, bool& out);
bool read_string(JsonNode v, std::string& out);

// One variant of an enumeration: its name and, for a variant that carries data, the reader of
// that data.
struct JsonVariant {
  std::string_view name;
  JsonReadFn payload;  // empty for a variant without data
};

// The index of the variant that the value names: a variant without data by its name string or
// by the one-key object of its name holding null; a variant with data only by the one-key object
// of its name holding the data. Nothing for any other value.
std::optional<std::size_t> read_variant(JsonNode v, std::span<const JsonVariant> variants);
std::optional<std::size_t> read_variant(JsonNode v, std::initializer_list<JsonVariant> variants);

// An enumeration whose variants carry no data, named in declaration order.
std::optional<std::size_t> read_name_index(JsonNode v, std::span<const std::string_view> names);

template <typename E, std::size_t N>
bool read_enum(JsonNode v, const std::array<std::string_view, N>& names, E& out) {
  std::optional<std::size_t> i = read_name_index(v, names);
  if (!i) return false;
  out = E(*i);
  return true;
}

// Null leaves the value empty; anything else is read by `read_value` into a fresh value.
template <typename T, typename R>
bool read_optional(JsonNode v, std::optional<T>& out, R&& read_value) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  T value{};
  if (!read_value(v, value)) return false;
  out = std::move(value);
  return true;
}

// An array of exactly N values.
template <typename T, std::size_t N, typename R>
bool read_fixed_array(JsonNode v, std::array<T, N>& out, R&& read_item) {
  if (v.type() != JsonType::Array || v.size() != N) return false;
  std::size_t i = 0;
  for (JsonNode item : v.items()) {
    if (!read_item(item, out[i++])) return false;
  }
  return true;
}

// Field readers into a target, for field lists: required("note", into(sound.note)).
JsonReadFn into(uint8_t& out);
JsonReadFn into(int32_t& out);
JsonReadFn into(uint32_t& out);
JsonReadFn into(float& out);
JsonReadFn into(bool& out);
JsonReadFn into(std::string& out);
JsonReadFn into(std::optional<uint8_t>& out);

}  // namespace dobrix
