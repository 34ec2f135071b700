#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace varne {

// The identity of an interactive element: a 64-bit FNV-1a hash over a family tag and its parts
// (a text, or a text and an index path). Each piece is hashed with its kind and length, so
// ("dobrix-tree-scroll", path) and ("dobrix-tree", path) are different inputs and meet only by
// a hash collision. Never 0, which callers keep for "none".
class WidgetId {
 public:
  static WidgetId of(std::string_view family);
  static WidgetId of(std::string_view family, std::string_view text);
  static WidgetId of(std::string_view family, std::initializer_list<std::int64_t> path);
  static WidgetId of(std::string_view family, std::string_view text,
                     std::initializer_list<std::int64_t> path);

  // An id derived from this one and a text (a field's own editor: `id.with("typed")`).
  WidgetId with(std::string_view text) const;
  WidgetId with(std::int64_t index) const;

  std::uint64_t value() const { return value_; }
  bool operator==(const WidgetId&) const = default;

 private:
  explicit WidgetId(std::uint64_t hash) : value_(hash == 0 ? 1 : hash) {}
  std::uint64_t value_;
};

}  // namespace varne
