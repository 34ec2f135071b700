#pragma once

// A parsed document as the record readers see it: read-only and compact, so that what a document
// holds in memory stays in proportion to its text whatever its shape. Every value is one 16-byte
// node in a single array in document order, a container followed by its members; string, key and
// float texts sit in one shared buffer. A node keeps what a reader needs of its token: an
// integer's sign and 64-bit magnitude, a float's text, an object's keys in order.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "instrument/core/json_value.h"

namespace dobrix {

class JsonNode;

class JsonDoc {
 public:
  // Bytes the nodes of a document take for one value.
  static constexpr std::size_t kNodeBytes = 16;

  JsonNode root() const;

  // The same document as a built value has it.
  static JsonDoc of(const JsonValue& value);

 private:
  friend class JsonNode;
  friend class JsonDocBuilder;

  struct Node {
    JsonType type = JsonType::Null;
    bool flag = false;  // Boolean: the value; Integer: negative
    // String and Float: the text's length; Array and Object: the number of values or members.
    uint32_t size = 0;
    // Integer: the magnitude; String and Float: where the text starts; Array and Object: the index
    // past the container's last node.
    uint64_t data = 0;
  };
  static_assert(sizeof(Node) == kNodeBytes);

  // An object's members are each a String node of the key followed by the value's nodes.
  std::vector<Node> nodes_;
  std::string text_;
};

struct JsonNodeMember;

// One value of a document, as a view that the document must outlive. A node made from a built
// value holds its own document.
class JsonNode {
 public:
  JsonNode(const JsonDoc* doc, uint32_t index) : doc_(doc), index_(index) {}
  // Lets a built value go to every reader, as tests and adapters pass them.
  JsonNode(const JsonValue& value);  // NOLINT: implicit on purpose

  JsonType type() const { return node().type; }
  bool is_null() const { return type() == JsonType::Null; }
  bool boolean() const { return node().flag; }
  // Integer: sign and absolute value of the token; "-0" is not negative.
  bool negative() const { return node().flag; }
  uint64_t magnitude() const { return node().data; }
  // String: the decoded text; Float: the token's text as written.
  std::string_view text() const;
  // Array: the number of values; Object: the number of members.
  std::size_t size() const { return node().size; }

  template <bool kMembers>
  class Range;
  using Items = Range<false>;
  using Members = Range<true>;
  Items items() const;
  Members members() const;
  // The member's value, or nothing when the object has no such key.
  std::optional<JsonNode> find(std::string_view key) const;

  // The value as a built one, for code that takes those.
  operator JsonValue() const;  // NOLINT: implicit on purpose

 private:
  friend class JsonDocBuilder;

  const JsonDoc* doc_;
  uint32_t index_;
  std::shared_ptr<const JsonDoc> owned_;

  const JsonDoc::Node& node() const { return doc_->nodes_[index_]; }
  // The index of the node after this value and everything inside it.
  uint32_t next() const;
};

struct JsonNodeMember {
  std::string_view key;
  JsonNode value;
};

// A container's contents in document order: the values of an array, or the members of an
// object, each a key's node followed by its value's.
template <bool kMembers>
class JsonNode::Range {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::conditional_t<kMembers, JsonNodeMember, JsonNode>;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const JsonDoc* doc, uint32_t index) : doc_(doc), index_(index) {}
    value_type operator*() const {
      if constexpr (kMembers) {
        return {JsonNode(doc_, index_).text(), JsonNode(doc_, index_ + 1)};
      } else {
        return {doc_, index_};
      }
    }
    iterator& operator++() {
      index_ = JsonNode(doc_, kMembers ? index_ + 1 : index_).next();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator& o) const { return index_ == o.index_; }

   private:
    const JsonDoc* doc_ = nullptr;
    uint32_t index_ = 0;
  };
  Range(const JsonDoc* doc, uint32_t first, uint32_t end) : doc_(doc), first_(first), end_(end) {}
  iterator begin() const { return {doc_, first_}; }
  iterator end() const { return {doc_, end_}; }

 private:
  const JsonDoc* doc_;
  uint32_t first_;
  uint32_t end_;
};

inline JsonNode JsonDoc::root() const { return {this, 0}; }

inline std::string_view JsonNode::text() const {
  const JsonDoc::Node& n = node();
  return std::string_view(doc_->text_).substr(std::size_t(n.data), n.size);
}

inline uint32_t JsonNode::next() const {
  const JsonDoc::Node& n = node();
  if (n.type == JsonType::Array || n.type == JsonType::Object) return uint32_t(n.data);
  return index_ + 1;
}

inline JsonNode::Items JsonNode::items() const {
  if (type() != JsonType::Array) return {doc_, 0, 0};
  return {doc_, index_ + 1, next()};
}

inline JsonNode::Members JsonNode::members() const {
  if (type() != JsonType::Object) return {doc_, 0, 0};
  return {doc_, index_ + 1, next()};
}

// Fills a document in document order into storage sized beforehand, so that it never copies
// itself to grow: every value is placed once, containers opened and closed around theirs.
class JsonDocBuilder {
 public:
  JsonDocBuilder(std::size_t nodes, std::size_t text_bytes);

  void null() { add({}); }
  void boolean(bool b) { add({JsonType::Boolean, b, 0, 0}); }
  void integer(bool negative, uint64_t magnitude) {
    add({JsonType::Integer, negative, 0, magnitude});
  }
  void float_text(std::string_view text) { add_text(JsonType::Float, text); }
  void string(std::string_view text) { add_text(JsonType::String, text); }
  // Inside an object, the key of the next value.
  void key(std::string_view text);
  void open(JsonType container);
  // Closes the innermost open container.
  void close();
  std::size_t depth() const { return open_.size(); }
  // The number of values or members of the innermost open container so far.
  std::size_t open_size() const { return doc_.nodes_[open_.back()].size; }
  // The keys of the innermost open object, in document order, in place of what `out` held.
  void open_keys(std::vector<std::string_view>& out) const;

  JsonDoc finish() { return std::move(doc_); }

 private:
  JsonDoc doc_;
  std::vector<uint32_t> open_;  // the open containers' nodes, innermost last

  void add(JsonDoc::Node n);
  void add_text(JsonType type, std::string_view text);
};

}  // namespace dobrix
