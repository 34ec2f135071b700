/*
 * Converts between built value trees and the flat node array, and fills that array. A tree is
 * walked twice in the same order, once to size the storage and once to fill it. A container's node
 * goes in before its contents with its count and end still open: the count grows as contents
 * arrive, and the end index is set on closing. Readers use that end index to step over a whole
 * subtree at once, so a container can only be passed over after it is closed.
 */
#include "instrument/core/json_doc.h"

#include <cstdlib>

namespace dobrix {

namespace {

// Nodes and text bytes of a built value.
void measure(const JsonValue& v, std::size_t& nodes, std::size_t& text_bytes) {
  ++nodes;
  text_bytes += v.text.size();
  for (const JsonValue& item : v.items) measure(item, nodes, text_bytes);
  for (const JsonMember& m : v.members) {
    // A key takes a node of its own: {"a":1} measures as three nodes and one text byte.
    ++nodes;
    text_bytes += m.key.size();
    measure(m.value, nodes, text_bytes);
  }
}

void build(const JsonValue& v, JsonDocBuilder& b) {
  switch (v.type) {
    case JsonType::Null:
      b.null();
      break;
    case JsonType::Boolean:
      b.boolean(v.boolean);
      break;
    case JsonType::Integer:
      b.integer(v.negative, v.magnitude);
      break;
    case JsonType::Float:
      b.float_text(v.text);
      break;
    case JsonType::String:
      b.string(v.text);
      break;
    case JsonType::Array:
      b.open(JsonType::Array);
      for (const JsonValue& item : v.items) build(item, b);
      b.close();
      break;
    case JsonType::Object:
      b.open(JsonType::Object);
      for (const JsonMember& m : v.members) {
        b.key(m.key);
        build(m.value, b);
      }
      b.close();
      break;
  }
}

}  // namespace

JsonDoc JsonDoc::of(const JsonValue& value) {
  std::size_t nodes = 0, text_bytes = 0;
  measure(value, nodes, text_bytes);
  JsonDocBuilder b(nodes, text_bytes);
  build(value, b);
  return b.finish();
}

// `doc_` is declared before `owned_` and so initialised first; it can be pointed at the owned
// document only in the body. Nodes reached through this one carry the bare pointer without a share
// in the ownership, so they must not outlive it or its copies.
JsonNode::JsonNode(const JsonValue& value)
    : doc_(nullptr), index_(0), owned_(std::make_shared<const JsonDoc>(JsonDoc::of(value))) {
  doc_ = owned_.get();
}

// A linear search in which the first of several equal keys wins. On a value that is not an object
// the member range is empty, so nothing is found.
std::optional<JsonNode> JsonNode::find(std::string_view key) const {
  for (JsonNodeMember m : members()) {
    if (m.key == key) return m.value;
  }
  return std::nullopt;
}

JsonNode::operator JsonValue() const {
  JsonValue v;
  v.type = type();
  switch (type()) {
    case JsonType::Null:
      break;
    case JsonType::Boolean:
      v.boolean = boolean();
      break;
    case JsonType::Integer:
      v.negative = negative();
      v.magnitude = magnitude();
      break;
    case JsonType::Float:
      v.text = text();
      // Parsed from the copy in `v.text`, because the view from text() has no terminating zero.
      v.float_value = std::strtold(v.text.c_str(), nullptr);
      break;
    case JsonType::String:
      v.text = text();
      break;
    case JsonType::Array:
      v.items.reserve(size());
      for (JsonNode item : items()) v.items.push_back(JsonValue(item));
      break;
    case JsonType::Object:
      v.members.reserve(size());
      for (JsonNodeMember m : members()) {
        v.members.push_back({std::string(m.key), JsonValue(m.value)});
      }
      break;
  }
  return v;
}

JsonDocBuilder::JsonDocBuilder(std::size_t nodes, std::size_t text_bytes) {
  doc_.nodes_.reserve(nodes);
  doc_.text_.reserve(text_bytes);
}

void JsonDocBuilder::add(JsonDoc::Node n) {
  if (!open_.empty()) {
    JsonDoc::Node& parent = doc_.nodes_[open_.back()];
    // Counted before the push below, which may move the nodes and leave `parent` dangling. Objects
    // are not counted here, since key() counts their members.
    if (parent.type == JsonType::Array) ++parent.size;
  }
  doc_.nodes_.push_back(n);
}

void JsonDocBuilder::add_text(JsonType type, std::string_view text) {
  // The text's start is the buffer's size before the append, so the node must be added first.
  add({type, false, uint32_t(text.size()), doc_.text_.size()});
  doc_.text_.append(text);
}

void JsonDocBuilder::key(std::string_view text) {
  // Needs an open object. The member counts from its key on, even before its value arrives.
  ++doc_.nodes_[open_.back()].size;
  doc_.nodes_.push_back({JsonType::String, false, uint32_t(text.size()), doc_.text_.size()});
  doc_.text_.append(text);
}

void JsonDocBuilder::open(JsonType container) {
  add({container, false, 0, 0});
  open_.push_back(uint32_t(doc_.nodes_.size() - 1));
}

void JsonDocBuilder::close() {
  // The index past the last node. For [1,[2]] the inner array is node 2 and its content node 3, so
  // both containers end at 4; an empty one ends right after itself.
  doc_.nodes_[open_.back()].data = doc_.nodes_.size();
  open_.pop_back();
}

// Needs an open object whose last key already has its value, since the walk reads the node after
// each key. The views point into the text buffer and last only until it is reallocated.
void JsonDocBuilder::open_keys(std::vector<std::string_view>& keys) const {
  keys.clear();
  // Freed before growing, so that the old and new lists are never held together.
  if (keys.capacity() < open_size()) {
    keys = {};
    keys.reserve(open_size());
  }
  const uint32_t end = uint32_t(doc_.nodes_.size());
  for (uint32_t i = open_.back() + 1; i < end;) {
    keys.push_back(JsonNode(&doc_, i).text());
    // The value after the key is complete: only the object itself is still open.
    i = JsonNode(&doc_, i + 1).next();
  }
}

}  // namespace dobrix
