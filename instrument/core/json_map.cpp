/*
 * Checks parsed values against expected shapes and copies those that fit into the caller's
 * variables. A field list pairs each key with a callback bound to its target, and reading a record
 * runs these callbacks as the values are met, by key for an object and by position for an array.
 * The first misfit stops the record, but targets filled before it keep their new values, so a
 * caller must not use a record whose read failed. The scalar readers write their target only on
 * success. The variant readers return a position in the caller's list, so the order of that list
 * is part of its meaning.
 */
#include "instrument/core/json_map.h"

#include <bitset>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace dobrix {

namespace {

// The size of the `seen` bitset, whose set() and test() throw for a higher index; longer lists are
// therefore refused before read_object_fields() runs.
constexpr std::size_t kMaxFields = 64;

bool read_object_fields(JsonNode v, std::span<const JsonField> fields) {
  std::bitset<kMaxFields> seen;
  // A repeated key is read each time it occurs, so each occurrence must fit and the last one
  // stays: {"a":1,"a":2} leaves 2. JsonNode::find() takes the first instead.
  for (JsonNodeMember m : v.members()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key != m.key) continue;
      if (!fields[i].read(m.value)) return false;
      seen.set(i);
      break;
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].presence == JsonPresence::Required && !seen.test(i)) return false;
  }
  return true;
}

bool read_array_fields(JsonNode v, std::span<const JsonField> fields) {
  // Also keeps `fields[i++]` below within the list. With four fields of which the last two are
  // defaulted, arrays of two to four values pass, while one or five values fail.
  if (v.size() > fields.size()) return false;
  std::size_t i = 0;
  for (JsonNode item : v.items()) {
    if (!fields[i++].read(item)) return false;
  }
  for (; i < fields.size(); ++i) {
    if (fields[i].presence == JsonPresence::Required) return false;
  }
  return true;
}

// The integer token's value when it lies in [lo, hi].
std::optional<int64_t> integer_in(JsonNode v, int64_t lo, int64_t hi) {
  if (v.type() != JsonType::Integer) return std::nullopt;
  // For unsigned types lo is 0, which refuses every negative token. For int32_t, -lo is 2147483648
  // in 64 bits, so the lowest value still passes.
  if (v.negative()) {
    // lo is never below INT64_MIN + 1 here, so its magnitude fits.
    if (lo >= 0 || v.magnitude() > uint64_t(-lo)) return std::nullopt;
    return -int64_t(v.magnitude());
  }
  // Compared unsigned, before the cast: a magnitude above INT64_MAX would otherwise turn negative
  // and pass as small.
  if (v.magnitude() > uint64_t(hi)) return std::nullopt;
  return int64_t(v.magnitude());
}

template <typename T>
bool read_int(JsonNode v, T& out) {
  std::optional<int64_t> i =
      integer_in(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  if (!i) return false;
  out = T(*i);
  return true;
}

}  // namespace

bool read_record(JsonNode v, std::span<const JsonField> fields) {
  if (fields.size() > kMaxFields) return false;
  if (v.type() == JsonType::Object) return read_object_fields(v, fields);
  if (v.type() == JsonType::Array) return read_array_fields(v, fields);
  return false;
}

bool read_record(JsonNode v, std::initializer_list<JsonField> fields) {
  return read_record(v, std::span<const JsonField>(fields.begin(), fields.size()));
}

// Refuses the array form, which read_record() would accept.
bool read_object_record(JsonNode v, std::initializer_list<JsonField> fields) {
  if (v.type() != JsonType::Object || fields.size() > kMaxFields) return false;
  return read_object_fields(v, std::span<const JsonField>(fields.begin(), fields.size()));
}

bool read_u8(JsonNode v, uint8_t& out) { return read_int(v, out); }
bool read_u16(JsonNode v, uint16_t& out) { return read_int(v, out); }
bool read_i32(JsonNode v, int32_t& out) { return read_int(v, out); }
bool read_u32(JsonNode v, uint32_t& out) { return read_int(v, out); }

bool read_f32(JsonNode v, float& out) {
  if (v.type() == JsonType::Integer) {
    // One rounding: the magnitude to the nearest float, then an exact sign change.
    float f = float(v.magnitude());
    out = v.negative() ? -f : f;
    return true;
  }
  if (v.type() != JsonType::Float) return false;
  // From the token's text, never through a double: a double rounded again to float can land on
  // the wrong neighbour.
  const std::string_view text = v.text();
  const char* first = text.data();
  const char* last = first + text.size();
  float f = 0;
  auto [ptr, ec] = std::from_chars(first, last, f);
  // from_chars reports overflow and underflow with the same code and leaves `f` unset, so the two
  // are told apart here.
  if (ec == std::errc::result_out_of_range) {
    // Whether the token overflows or underflows, from its value in a range far beyond a double's.
    const long double wide = std::strtold(std::string(text).c_str(), nullptr);
    // The sign bit, unlike a comparison with 0, still shows the sign of a token that shrank to -0.
    bool neg = std::signbit(wide);
    // Any value out of float's range is far from 1, so this holds even where strtold itself gives
    // infinity or zero: 1e50 becomes infinity, -1e-60 becomes -0.
    if (std::fabs(wide) >= 1) {
      f = neg ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    } else {
      f = neg ? -0.0f : 0.0f;
    }
  } else if (ec != std::errc() || ptr != last) {
    return false;
  }
  out = f;
  return true;
}

bool read_bool(JsonNode v, bool& out) {
  if (v.type() != JsonType::Boolean) return false;
  out = v.boolean();
  return true;
}

bool read_string(JsonNode v, std::string& out) {
  if (v.type() != JsonType::String) return false;
  out = v.text();
  return true;
}

// With "a" carrying no data and "b" carrying some, both "a" and {"a":null} give a's index, while
// "b" alone gives nothing and {"b":5} depends on b's reader.
std::optional<std::size_t> read_variant(JsonNode v, std::span<const JsonVariant> variants) {
  auto find = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < variants.size(); ++i) {
      if (variants[i].name == name) return i;
    }
    return std::nullopt;
  };
  if (v.type() == JsonType::String) {
    std::optional<std::size_t> i = find(v.text());
    if (!i || variants[*i].payload) return std::nullopt;
    return i;
  }
  if (v.type() != JsonType::Object || v.size() != 1) return std::nullopt;
  // The size check above guarantees a first member to dereference.
  const JsonNodeMember m = *v.members().begin();
  std::optional<std::size_t> i = find(m.key);
  if (!i) return std::nullopt;
  const JsonReadFn& payload = variants[*i].payload;
  // Without a reader the only data allowed is null.
  if (payload ? !payload(m.value) : !m.value.is_null()) return std::nullopt;
  return i;
}

std::optional<std::size_t> read_variant(JsonNode v, std::initializer_list<JsonVariant> variants) {
  return read_variant(v, std::span<const JsonVariant>(variants.begin(), variants.size()));
}

std::optional<std::size_t> read_name_index(JsonNode v, std::span<const std::string_view> names) {
  std::string_view name;
  if (v.type() == JsonType::String) {
    name = v.text();
  } else if (v.type() == JsonType::Object && v.size() == 1 &&
             (*v.members().begin()).value.is_null()) {
    // The key is a view into the document's text, so it outlives the temporary member it is taken
    // from.
    name = (*v.members().begin()).key;
  } else {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

// Each of these captures its target by reference, so the target must outlive the returned reader
// and stay where it is.
JsonReadFn into(uint8_t& out) {
  return [&out](JsonNode v) { return read_u8(v, out); };
}
JsonReadFn into(int32_t& out) {
  return [&out](JsonNode v) { return read_i32(v, out); };
}
JsonReadFn into(uint32_t& out) {
  return [&out](JsonNode v) { return read_u32(v, out); };
}
JsonReadFn into(float& out) {
  return [&out](JsonNode v) { return read_f32(v, out); };
}
JsonReadFn into(bool& out) {
  return [&out](JsonNode v) { return read_bool(v, out); };
}
JsonReadFn into(std::string& out) {
  return [&out](JsonNode v) { return read_string(v, out); };
}
JsonReadFn into(std::optional<uint8_t>& out) {
  // Null empties the target; a number that does not fit in 8 bits fails and leaves it as it was.
  return [&out](JsonNode v) { return read_optional(v, out, read_u8); };
}

}  // namespace dobrix
