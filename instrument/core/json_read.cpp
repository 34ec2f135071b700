#include "instrument/core/json_read.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace dobrix {

namespace {

// The float type is long double so that numbers beyond the double range (1e400) parse; a field
// reader decides what such a number means.
using WideJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                      std::uint64_t, long double>;

// Walks the text and leaves behind how far the parser has read, so that the checks of the
// handler below can say where they failed.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator(const char* p, const char** reached) : p_(p), reached_(reached) {}
  reference operator*() const { return *p_; }
  TrackingIterator& operator++() {
    *reached_ = ++p_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const TrackingIterator& o) const { return p_ == o.p_; }

 private:
  const char* p_;
  const char** reached_;
};

class Handler {
 public:
  Handler(const char* start, const char* const* reached) : start_(start), reached_(reached) {}

  std::optional<JsonValue> root;
  std::string error;

  bool null() { return put(JsonValue{}); }
  bool boolean(bool b) { return put(JsonValue::from_bool(b)); }
  bool number_integer(std::int64_t i) { return put(JsonValue::from_int(i)); }
  bool number_unsigned(std::uint64_t u) { return put(JsonValue::from_uint(u)); }
  bool number_float(long double f, const std::string& raw) {
    JsonValue v;
    v.type = JsonType::Float;
    v.float_value = f;
    v.text = raw;
    return put(std::move(v));
  }
  bool string(std::string& s) { return put(JsonValue::from_string(std::move(s))); }
  bool binary(WideJson::binary_t&) { return fail("binary value"); }

  bool start_object(std::size_t) { return open(JsonValue::object()); }
  bool key(std::string& k) {
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() {
    if (!unique_keys(stack_.back()->members)) return false;
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(JsonValue::array()); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    error = "at byte " + std::to_string(position) + ": " + e.what();
    return false;
  }

 private:
  const char* start_;
  const char* const* reached_;
  std::vector<JsonValue*> stack_;  // the open containers, innermost last
  std::string pending_key_;

  bool fail(std::string_view what) {
    error = "at byte " + std::to_string(*reached_ - start_) + ": " + std::string(what);
    return false;
  }

  // Places a value in the innermost open container, or makes it the document.
  JsonValue* place(JsonValue v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &*root;
    }
    JsonValue& parent = *stack_.back();
    if (parent.type == JsonType::Object) return &parent.add(std::move(pending_key_), std::move(v));
    return &parent.push(std::move(v));
  }

  bool put(JsonValue v) {
    place(std::move(v));
    return true;
  }

  // Pointers into the tree stay valid: only the innermost open container ever grows.
  bool open(JsonValue container) {
    if (stack_.size() >= std::size_t(kJsonMaxDepth)) {
      return fail("nesting deeper than " + std::to_string(kJsonMaxDepth) + " levels");
    }
    stack_.push_back(place(std::move(container)));
    return true;
  }

  // Sorting the keys keeps the check below quadratic cost for objects with many members.
  bool unique_keys(const std::vector<JsonMember>& members) {
    if (members.size() < 2) return true;
    std::vector<std::string_view> keys;
    keys.reserve(members.size());
    for (const JsonMember& m : members) keys.push_back(m.key);
    std::sort(keys.begin(), keys.end());
    auto dup = std::adjacent_find(keys.begin(), keys.end());
    if (dup == keys.end()) return true;
    return fail("duplicate key \"" + std::string(*dup) + "\"");
  }
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::optional<JsonValue> read_json(std::string_view text, std::string* error) {
  auto refuse = [&](std::string_view why) -> std::optional<JsonValue> {
    if (error) *error = std::string(why);
    return std::nullopt;
  };
  // The parser would skip a byte-order mark and stop at a NUL byte as if the input ended there.
  if (text.starts_with(kByteOrderMark)) return refuse("at byte 0: byte-order mark");
  if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return refuse("at byte " + std::to_string(nul) + ": NUL byte");
  }
  const char* begin = text.data();
  const char* reached = begin;
  Handler handler(begin, &reached);
  bool ok = WideJson::sax_parse(TrackingIterator(begin, &reached),
                                TrackingIterator(begin + text.size(), &reached), &handler,
                                nlohmann::json::input_format_t::json, /*strict=*/true);
  if (!ok || !handler.root) {
    if (error) *error = handler.error.empty() ? "malformed document" : handler.error;
    return std::nullopt;
  }
  return std::move(handler.root);
}

}  // namespace dobrix
