// Shared values: counted strings, data, numbers, arrays, dictionaries and folder locations.

#include <utf8.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "framework/au/platform/vau_platform.h"

// The one object type behind every value; C sees it only as an opaque pointer.
struct vcf_object {
  struct Number {
    // Chooses the field the getters read: real when true, integer when false.
    bool is_float = false;
    std::int64_t integer = 0;
    double real = 0.0;
  };
  struct Array {
    std::vector<const void*> items;
    // False for raw arrays, whose items may not be vcf objects at all and must never be passed to
    // vcf_release.
    bool retains = true;
  };
  struct Dictionary {
    std::vector<std::pair<vcf_ref, vcf_ref>> entries;  // insertion order
    // Each key's whole text to its entry: a host document can hold many thousands of keys, and
    // a scan per key made reading one quadratic.
    std::unordered_map<std::string, std::size_t> index;
  };

  explicit vcf_object(vcf_type t) : type(t) {}
  // Gives back the counts the container took. A raw array matches neither branch, so its items are
  // left alone; text, bytes and numbers go with the payload.
  ~vcf_object() {
    if (auto* array = std::get_if<Array>(&payload); array && array->retains) {
      for (const void* item : array->items) vcf_release(static_cast<vcf_ref>(item));
    } else if (auto* dictionary = std::get_if<Dictionary>(&payload)) {
      for (auto& [key, value] : dictionary->entries) {
        vcf_release(key);
        vcf_release(value);
      }
    }
  }

  // Starts at one, the count handed to the creator. Mutable because vcf_ref points to a const
  // object, yet retain and release must change it.
  mutable std::atomic<long> refs{1};
  vcf_type type;
  // Strings and locations keep their text here, data its bytes.
  std::variant<std::monostate, std::string, std::vector<std::uint8_t>, Number, Array, Dictionary>
      payload;
};

namespace {

vcf_object* as_mutable(vcf_ref value) { return const_cast<vcf_object*>(value); }

// Both the tag and the stored alternative must match. The tag matters because strings and
// locations both hold std::string: asking for a VCF_STRING on a VCF_URL value gives null.
template <class T>
const T* payload_of(vcf_ref value, vcf_type type) {
  if (!value || value->type != type) return nullptr;
  return std::get_if<T>(&value->payload);
}

vcf_ref make_text(vcf_type type, const char* text, std::size_t length) {
  auto* object = new vcf_object(type);
  object->payload = std::string(text, length);
  return object;
}

}  // namespace

extern "C" {

// Relaxed order is enough here, since the caller must already hold the value alive and nothing
// else is published by the increment.
vcf_ref vcf_retain(vcf_ref value) {
  if (value) value->refs.fetch_add(1, std::memory_order_relaxed);
  return value;
}

// fetch_sub returns the count before the decrement, so 1 means this was the last one.
// Acquire-release order makes the other threads' earlier writes visible before the delete.
void vcf_release(vcf_ref value) {
  if (value && value->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete as_mutable(value);
}

long vcf_retain_count(vcf_ref value) {
  return value ? value->refs.load(std::memory_order_acquire) : 0;
}

vcf_type vcf_type_of(vcf_ref value) { return value ? value->type : VCF_NONE; }

vcf_ref vcf_string_create(const char* utf8, size_t length) {
  if (!utf8 && length > 0) return nullptr;
  if (length > 0 && !utf8::is_valid(utf8, utf8 + length)) return nullptr;
  // Null with length 0 makes an empty string; the "" avoids handing std::string a null pointer.
  return make_text(VCF_STRING, utf8 ? utf8 : "", length);
}

vcf_ref vcf_string_create_c(const char* utf8) {
  return utf8 ? vcf_string_create(utf8, std::strlen(utf8)) : nullptr;
}

// Borrowed from the object, so valid only while the caller keeps it alive. Text with an embedded
// NUL looks shorter here than vcf_string_length reports.
const char* vcf_string_utf8(vcf_ref string) {
  const auto* text = payload_of<std::string>(string, VCF_STRING);
  return text ? text->c_str() : nullptr;
}

size_t vcf_string_length(vcf_ref string) {
  const auto* text = payload_of<std::string>(string, VCF_STRING);
  return text ? text->size() : 0;
}

vcf_ref vcf_data_create(const void* bytes, size_t length) {
  if (!bytes && length > 0) return nullptr;
  auto* object = new vcf_object(VCF_DATA);
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  // Length 0 takes the empty branch, so a null bytes pointer is never used as a range.
  object->payload = length > 0 ? std::vector<std::uint8_t>(first, first + length)
                               : std::vector<std::uint8_t>();
  return object;
}

// Empty data may also answer null, so null alone does not prove that the value is of another kind;
// vcf_type_of does.
const uint8_t* vcf_data_bytes(vcf_ref data) {
  const auto* bytes = payload_of<std::vector<std::uint8_t>>(data, VCF_DATA);
  return bytes ? bytes->data() : nullptr;
}

size_t vcf_data_length(vcf_ref data) {
  const auto* bytes = payload_of<std::vector<std::uint8_t>>(data, VCF_DATA);
  return bytes ? bytes->size() : 0;
}

vcf_ref vcf_number_create_i32(int32_t value) {
  auto* object = new vcf_object(VCF_NUMBER);
  object->payload = vcf_object::Number{false, value, static_cast<double>(value)};
  return object;
}

vcf_ref vcf_number_create_f64(double value) {
  auto* object = new vcf_object(VCF_NUMBER);
  object->payload = vcf_object::Number{true, 0, value};
  return object;
}

// On false, *out is left untouched. For example, 2.9 gives 2, -2.9 gives -2, and 3e9 gives
// 2147483647.
bool vcf_number_get_i32(vcf_ref number, int32_t* out) {
  const auto* n = payload_of<vcf_object::Number>(number, VCF_NUMBER);
  if (!n || !out) return false;
  // NaN needs its own branch, because clamp would pass it through and converting it to an integer
  // is undefined.
  if (!n->is_float) {
    *out = static_cast<int32_t>(n->integer);
  } else if (std::isnan(n->real)) {
    *out = 0;
  } else {
    // Toward zero, saturated: a float outside the 32-bit range has no exact answer.
    *out = static_cast<int32_t>(std::clamp(n->real, -2147483648.0, 2147483647.0));
  }
  return true;
}

bool vcf_number_get_f64(vcf_ref number, double* out) {
  const auto* n = payload_of<vcf_object::Number>(number, VCF_NUMBER);
  if (!n || !out) return false;
  *out = n->is_float ? n->real : static_cast<double>(n->integer);
  return true;
}

// Takes one count on each value, so the caller still has to release its own. Null entries are kept
// as null.
vcf_ref vcf_array_create(const vcf_ref* values, size_t count) {
  auto* object = new vcf_object(VCF_ARRAY);
  vcf_object::Array array;
  for (std::size_t i = 0; i < count; ++i) array.items.push_back(vcf_retain(values[i]));
  object->payload = std::move(array);
  return object;
}

// Copies the pointers but not what they point to; the caller must keep the items alive as long as
// the array is read.
vcf_ref vcf_array_create_raw(const void* const* items, size_t count) {
  auto* object = new vcf_object(VCF_ARRAY);
  object->payload = vcf_object::Array{std::vector<const void*>(items, items + count), false};
  return object;
}

size_t vcf_array_count(vcf_ref array) {
  const auto* a = payload_of<vcf_object::Array>(array, VCF_ARRAY);
  return a ? a->items.size() : 0;
}

bool vcf_array_retains(vcf_ref array) {
  const auto* a = payload_of<vcf_object::Array>(array, VCF_ARRAY);
  return a && a->retains;
}

// A null answer can mean a wrong kind, an index past the end or a stored null; vcf_array_count
// tells the index case apart.
const void* vcf_array_at(vcf_ref array, size_t index) {
  const auto* a = payload_of<vcf_object::Array>(array, VCF_ARRAY);
  return a && index < a->items.size() ? a->items[index] : nullptr;
}

vcf_ref vcf_dictionary_create(void) {
  auto* object = new vcf_object(VCF_DICTIONARY);
  object->payload = vcf_object::Dictionary{};
  return object;
}

// Writes through a const reference with no lock, so filling must be finished before another thread
// reads the dictionary.
bool vcf_dictionary_set(vcf_ref dictionary, vcf_ref key, vcf_ref value) {
  auto* d = const_cast<vcf_object::Dictionary*>(
      payload_of<vcf_object::Dictionary>(dictionary, VCF_DICTIONARY));
  if (!d || vcf_type_of(key) != VCF_STRING || !value) return false;
  const auto& text = std::get<std::string>(key->payload);
  // The index records the position the new entry is about to take, so this must run before the
  // append. After setting "a" and "b" they map to 0 and 1; setting "a" again finds 0 and the count
  // stays 2.
  const auto [at, added] = d->index.try_emplace(text, d->entries.size());
  // Retained before the old value is released: when both are the same object, the reverse order
  // could free it in between.
  vcf_retain(value);
  if (!added) {
    // The replaced entry keeps its position and its first key object, so the new key gets no
    // count.
    vcf_release(std::exchange(d->entries[at->second].second, value));
    return true;
  }
  // Entries are only appended, never removed or reordered, which keeps the positions in the index
  // valid.
  d->entries.emplace_back(vcf_retain(key), value);
  return true;
}

// The key is read up to its first NUL, so a stored key with an embedded NUL can be reached only
// through vcf_dictionary_entry.
vcf_ref vcf_dictionary_get(vcf_ref dictionary, const char* key) {
  const auto* d = payload_of<vcf_object::Dictionary>(dictionary, VCF_DICTIONARY);
  if (!d || !key) return nullptr;
  const auto found = d->index.find(key);
  return found == d->index.end() ? nullptr : d->entries[found->second].second;
}

size_t vcf_dictionary_count(vcf_ref dictionary) {
  const auto* d = payload_of<vcf_object::Dictionary>(dictionary, VCF_DICTIONARY);
  return d ? d->entries.size() : 0;
}

// Either out pointer may be null when the caller wants just the other half. On false, neither is
// written.
bool vcf_dictionary_entry(vcf_ref dictionary, size_t index, vcf_ref* key, vcf_ref* value) {
  const auto* d = payload_of<vcf_object::Dictionary>(dictionary, VCF_DICTIONARY);
  if (!d || index >= d->entries.size()) return false;
  if (key) *key = d->entries[index].first;
  if (value) *value = d->entries[index].second;
  return true;
}

// Stores the bytes as given, without the UTF-8 check that vcf_string_create makes.
vcf_ref vcf_url_create_folder(const char* path, size_t length) {
  if (!path) return nullptr;
  return make_text(VCF_URL, path, length);
}

const char* vcf_url_path(vcf_ref url) {
  const auto* text = payload_of<std::string>(url, VCF_URL);
  return text ? text->c_str() : nullptr;
}

}  // extern "C"
