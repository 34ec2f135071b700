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
  Handler(const char* start, const char* const* reached, JsonDocBuilder& doc)
      : start_(start), reached_(reached), doc_(doc) {}

  std::string error;

  bool null() {
    doc_.null();
    return true;
  }
  bool boolean(bool b) {
    doc_.boolean(b);
    return true;
  }
  bool number_integer(std::int64_t i) {
    doc_.integer(i < 0, i < 0 ? 0 - uint64_t(i) : uint64_t(i));
    return true;
  }
  bool number_unsigned(std::uint64_t u) {
    doc_.integer(false, u);
    return true;
  }
  // The token's text is kept for an exact conversion to float; its value is found again from it
  // where a reader needs it.
  bool number_float(long double, const std::string& raw) {
    doc_.float_text(raw);
    return true;
  }
  bool string(std::string& s) {
    doc_.string(s);
    return true;
  }
  bool binary(WideJson::binary_t&) { return fail("binary value"); }

  bool start_object(std::size_t) { return open(JsonType::Object); }
  bool key(std::string& k) {
    doc_.key(k);
    return true;
  }
  bool end_object() {
    if (!unique_keys()) return false;
    doc_.close();
    return true;
  }
  bool start_array(std::size_t) { return open(JsonType::Array); }
  bool end_array() {
    doc_.close();
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    error = "at byte " + std::to_string(position) + ": " + e.what();
    return false;
  }

 private:
  const char* start_;
  const char* const* reached_;
  JsonDocBuilder& doc_;
  std::vector<std::string_view> keys_;  // reused for every object

  bool fail(std::string_view what) {
    error = "at byte " + std::to_string(*reached_ - start_) + ": " + std::string(what);
    return false;
  }

  bool open(JsonType container) {
    if (doc_.depth() >= std::size_t(kJsonMaxDepth)) {
      return fail("nesting deeper than " + std::to_string(kJsonMaxDepth) + " levels");
    }
    doc_.open(container);
    return true;
  }

  // Sorting the keys keeps the check below quadratic cost for objects with many members.
  bool unique_keys() {
    if (doc_.open_size() < 2) return true;
    doc_.open_keys(keys_);
    std::sort(keys_.begin(), keys_.end());
    auto dup = std::adjacent_find(keys_.begin(), keys_.end());
    if (dup == keys_.end()) return true;
    return fail("duplicate key \"" + std::string(*dup) + "\"");
  }
};

// Room for a document's tree: nodes and text bytes, never fewer than the parser will place. Every
// value after the first follows a comma, a colon or the opening bracket of a container that is
// not empty, and every key a comma or an opening brace; texts are no longer than their tokens.
// Strings are skipped so that the brackets and commas in them do not count.
struct TreeSize {
  std::size_t nodes = 1;
  std::size_t text_bytes = 0;
};

TreeSize tree_size(std::string_view text) {
  TreeSize size;
  bool in_string = false;
  bool escaped = false;
  bool after_open = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
        continue;
      }
      ++size.text_bytes;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (after_open && c != ']' && c != '}') ++size.nodes;
    after_open = false;
    switch (c) {
      case '"':
        in_string = true;
        break;
      case ',':
      case ':':
        ++size.nodes;
        break;
      case '[':
      case '{':
        after_open = true;
        break;
      case ']':
      case '}':
        break;
      default:
        ++size.text_bytes;
    }
  }
  return size;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::optional<JsonDoc> read_json_doc(std::string_view text, std::string* error,
                                     std::size_t max_tree_bytes) {
  auto refuse = [&](std::string_view why) -> std::optional<JsonDoc> {
    if (error) *error = std::string(why);
    return std::nullopt;
  };
  // The parser would skip a byte-order mark and stop at a NUL byte as if the input ended there.
  if (text.starts_with(kByteOrderMark)) return refuse("at byte 0: byte-order mark");
  if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return refuse("at byte " + std::to_string(nul) + ": NUL byte");
  }
  const TreeSize size = tree_size(text);
  // A node count beyond what a node can index is refused here as well, whatever the limit.
  if (size.nodes > max_tree_bytes / JsonDoc::kNodeBytes ||
      size.nodes * JsonDoc::kNodeBytes + size.text_bytes > max_tree_bytes ||
      size.nodes >= std::size_t(UINT32_MAX)) {
    return refuse("at byte 0: document too large, its values would take more than " +
                  std::to_string(max_tree_bytes) + " bytes");
  }
  JsonDocBuilder doc(size.nodes, size.text_bytes);
  const char* begin = text.data();
  const char* reached = begin;
  Handler handler(begin, &reached, doc);
  bool ok = WideJson::sax_parse(TrackingIterator(begin, &reached),
                                TrackingIterator(begin + text.size(), &reached), &handler,
                                nlohmann::json::input_format_t::json, /*strict=*/true);
  if (!ok) {
    if (error) *error = handler.error.empty() ? "malformed document" : handler.error;
    return std::nullopt;
  }
  return doc.finish();
}

std::optional<JsonValue> read_json(std::string_view text, std::string* error) {
  std::optional<JsonDoc> doc = read_json_doc(text, error);
  if (!doc) return std::nullopt;
  return JsonValue(doc->root());
}

}  // namespace dobrix
